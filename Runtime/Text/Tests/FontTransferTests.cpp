#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
using namespace TextRenderingPrivate;
using FontTransferTest = FontTest;

TEST_F(FontTransferTest, PlaceholderBuilds)
{
    Font* font = ProduceObject<Font>();
    EXPECT_EQ(font->GetClassID(), 128);
}
} // namespace
