#include "App/Plugins/iOS/KLDSharing.h"

#include "Platform/Services/ViewPresentation.h"

#include <stb/stb_image.h>

#include <mutex>

KLDSharing& KLDSharing::sharedInstance()
{
    static std::once_flag once;
    static KLDSharing* instance = nullptr;
    std::call_once(once, [] { instance = new KLDSharing(); });
    return *instance;
}

void KLDSharing::shareAudio(const std::string& filePath)
{
    m_Controller = "file://" + filePath;
    if (ViewPresenter* root = GetRootViewPresenter())
        root->presentOptionsMenu(m_Controller, root->viewFrame(), true);
}

void KLDSharing::shareText(const std::optional<std::string>& text, const std::optional<DecodedImage>& image,
                           const std::optional<std::string>& url)
{
    PresentedController sheet{"UIActivityViewController", {}};
    if (text)
        sheet.items.push_back(*text);
    if (image)
        sheet.items.push_back("image " + std::to_string(image->width) + "x" + std::to_string(image->height));
    if (url)
        sheet.items.push_back(*url);
    ViewPresenter* root = GetRootViewPresenter();
    if (root == nullptr)
        return;
    const CGRect frame = root->viewFrame();
    // The popover's anchor: an empty view at the bottom centre.
    root->addSubview(CGRectMake(frame.size.width / 2.0, frame.size.height, 0.0, 0.0));
    root->presentViewController(sheet, true);
}

std::optional<DecodedImage> KLDSharing::decodeBase64ToImage(const std::string& base64)
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : base64)
    {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=')
            break;
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4)
        {
            bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 2)
        bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
    else if (count == 3)
    {
        bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
        bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    if (bytes.empty())
        return std::nullopt;
    int width = 0;
    int height = 0;
    int components = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 4);
    if (pixels == nullptr)
        return std::nullopt;
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return image;
}
