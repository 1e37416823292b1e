#pragma once
// The sharing plug-in: hands an audio file to other apps through the
// document interaction menu, shares a text, an image and a URL through the
// activity sheet, and turns base64 text into an image. Presents on the root
// view (Platform/Services); does nothing when there is none. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A decoded image: RGBA8 pixels, rows top to bottom.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

class KLDSharing
{
public:
    static KLDSharing& sharedInstance();

    void shareAudio(const std::string& filePath);
    void shareText(const std::optional<std::string>& text, const std::optional<DecodedImage>& image,
                   const std::optional<std::string>& url);
    // Characters outside the base64 alphabet are skipped; nil when the bytes
    // are no image.
    static std::optional<DecodedImage> decodeBase64ToImage(const std::string& base64);

    // The file URL of the last shareAudio's interaction controller.
    const std::string& controller() const { return m_Controller; }

private:
    KLDSharing() = default;
    std::string m_Controller;
};
