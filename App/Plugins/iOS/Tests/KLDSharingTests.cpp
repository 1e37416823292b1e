/*
 * Checks what sharing hands to the root view and how Base64 text becomes an image. The fixture
 * puts a recording presenter behind the root view lookup, so share sheets, anchor views and menus
 * end up in its lists instead of on a screen. The decoding test writes a small PNG in memory,
 * encodes it with line breaks and expects the same pixels back.
 */
#include "App/Plugins/iOS/KLDSharing.h"
#include "Platform/Services/ViewPresentation.h"

#include <gmock/gmock.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

using testing::ElementsAre;

namespace
{
std::string Base64WithLineBreaks(const std::vector<unsigned char>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += kAlphabet[n >> 18 & 63];
        text += kAlphabet[n >> 12 & 63];
        text += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
        // i moves in threes, so this holds at multiples of 57: after the first group of 4
        // characters, then after each further 57 bytes, which make 76 characters.
        if (i % 19 == 0)
            text += "\r\n";
    }
    return text;
}

class KLDSharingTest : public testing::Test
{
protected:
    void SetUp() override { SetRootViewPresenterLookup([this] { return &m_Root; }); }
    // The lookup captures this fixture, so it has to be gone before m_Root is destroyed.
    void TearDown() override { SetRootViewPresenterLookup(nullptr); }
    RecordingPresenter m_Root{CGRectMake(0.0, 0.0, 320.0, 480.0)};
};

TEST_F(KLDSharingTest, ShareSheetTakesTheGivenItemsAndAddsOneAnchorEachTime)
{
    KLDSharing& sharing = KLDSharing::sharedInstance();
    sharing.shareText(std::nullopt, std::nullopt, std::string("https://example.org/a"));
    DecodedImage image;
    image.width = 2;
    image.height = 1;
    sharing.shareText(std::string("hello"), image, std::nullopt);
    ASSERT_EQ(m_Root.presented().size(), 2u);
    EXPECT_THAT(m_Root.presented()[0].items, ElementsAre("https://example.org/a"));
    EXPECT_THAT(m_Root.presented()[1].items, ElementsAre("hello", "image 2x1"));
    ASSERT_EQ(m_Root.subviews().size(), 2u);
    // The anchor has no width and sits at the bottom centre of the 320 by 480 root: 320 / 2 = 160.
    EXPECT_EQ(m_Root.subviews()[1].origin.x, 160.0);
    EXPECT_EQ(m_Root.subviews()[1].origin.y, 480.0);
    EXPECT_EQ(m_Root.subviews()[1].size.width, 0.0);

    sharing.shareAudio("/tmp/song.wav");
    EXPECT_EQ(sharing.controller(), "file:///tmp/song.wav");
    EXPECT_EQ(m_Root.log().back(), "menu file:///tmp/song.wav 0 0 320 480 animated");
}

TEST_F(KLDSharingTest, Base64WithLineBreaksDecodesAsIfTheyWereAbsent)
{
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    std::vector<unsigned char> png;
    // The lambda captures nothing because stb takes a plain function pointer; the vector travels
    // through context.
    stbi_write_png_to_func([](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    }, &png, 3, 1, 4, pixels, 12);
    const std::optional<DecodedImage> image = KLDSharing::decodeBase64ToImage(Base64WithLineBreaks(png));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(pixels, pixels + 12));
    // Text in Base64 characters that holds no image gives an empty optional, as empty text does.
    EXPECT_FALSE(KLDSharing::decodeBase64ToImage("bm90IGFuIGltYWdl").has_value());
    EXPECT_FALSE(KLDSharing::decodeBase64ToImage("").has_value());
}
} // namespace
