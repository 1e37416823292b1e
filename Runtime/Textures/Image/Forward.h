#pragma once
// Public types of the image folder.

class ImageReference;
class Image;
class RowConversion;
class DecodedImageRegion;
struct RowJob;
struct IntRect;
enum class ImageBlitMode : int;
enum class RowConverterKind : int;
