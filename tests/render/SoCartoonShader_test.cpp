// Cartoon shading: light values become tone-texture coordinates.  Pictures are drawn offscreen
// with a 4-texel tone texture (greys 32, 96, 160, 224) and read back.
#include "IlluminationScene.h"
#include "StripModel.h"

#include "render/SoCartoonShader.h"
#include "render/SoGenerateIlluminatedGeometry.h"

#include <Inventor/elements/SoTextureCoordinateElement.h>
#include <Inventor/elements/SoTextureQualityElement.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// A 4×1 single-component image whose texels are the four tone greys, so the s coordinate picks a
// tone by quarters of [0, 1).
const char* toneTexture = "Texture2 { image 4 1 1 0x20 0x60 0xa0 0xe0 }\n";

// Unlit white, so the texture's grey is what is seen.
const char* plainColour = "LightModel { model BASE_COLOR }\nBaseColor { rgb 1 1 1 }\n";

// Writes a multi-valued field literal with a comma after each value. For example, {0, 1, -1} gives
// "[ 0, 1, -1, ]", and an empty list gives "[ ]".
std::string indexList(const std::vector<std::int32_t>& list)
{
    std::ostringstream s;
    s << "[";
    for (std::int32_t i : list)
        s << ' ' << i << ',';
    s << " ]";
    return s.str();
}

// A unit sphere lit from +x, cartoon shaded in the given style.
std::string litSphere(const char* style)
{
    StripModel sphere = StripModel::sphere(64, 32);
    std::ostringstream s;
    s << illumination::frontCamera() << "DirectionalLight { direction -1 0 0 }\n" << plainColour
      << "Coordinate3 { point [";
    for (const SbVec3f& p : sphere.coordinates)
        s << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ',';
    // On a unit sphere centred at the origin each surface point equals its own normal, so the
    // coordinates are written again as normals.
    s << " ] }\nNormal { vector [";
    for (const SbVec3f& p : sphere.coordinates)
        s << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ',';
    // The normals follow the coordinates' order, so the coordinate indices double as normal
    // indices. The generator comes first, then the shader, then the texture, and last the strips
    // that use them.
    s << " ] }\n"
      << "SoGenerateIlluminatedGeometry { coordIndex " << indexList(sphere.coordIndex)
      << " normalIndex " << indexList(sphere.coordIndex) << " }\n"
      << "SoCartoonShader { cartoonStyle " << style << " }\n"
      << toneTexture << "IndexedTriangleStripSet { coordIndex " << indexList(sphere.coordIndex)
      << " }\n";
    return s.str();
}

// Pixels by grey value, background (black) left out; a non-grey pixel counts under -1.
std::map<int, int> greys(const RenderResult& picture)
{
    // The map is keyed by grey level, so its keys come out in ascending order.
    std::map<int, int> count;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int r = picture.channel(x, y, 0), g = picture.channel(x, y, 1),
                      b = picture.channel(x, y, 2);
            if (r == 0 && g == 0 && b == 0)
                continue;
            // A pixel whose channels differ counts under -1, so even one non-grey pixel adds an
            // extra key to the map.
            ++count[r == g && g == b ? r : -1];
        }
    return count;
}

// What the state holds after the cartoon shader, in a callback action.
struct TextureProbe {
    // The type stays DEFAULT and quality stays -1 if read never runs, and the caller's assertions
    // then fail on them.
    SoTextureCoordinateElement::CoordType type = SoTextureCoordinateElement::DEFAULT;
    std::vector<SbVec2f> coords;
    float quality = -1.0f;

    static void read(void* data, SoAction* action)
    {
        auto* self = static_cast<TextureProbe*>(data);
        SoState* state = action->getState();
        const SoTextureCoordinateElement* e = SoTextureCoordinateElement::getInstance(state);
        self->type = e->getType();
        self->coords.clear();
        // Coordinates are copied only for the explicit type; other types have no list here to
        // read.
        if (self->type == SoTextureCoordinateElement::EXPLICIT)
            for (int i = 0; i < e->getNum(); ++i)
                self->coords.push_back(e->get2(i));
        self->quality = SoTextureQualityElement::get(state);
    }
};

TextureProbe probeTexture(const std::string& text)
{
    TextureProbe probe;
    // The Inventor header is prepended, so callers pass bare node text.
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n" + text);
    // On a parse failure the untouched probe is returned with quality -1, so the caller's
    // expectations fail rather than crash.
    if (!root)
        return probe;
    // Appended last, the callback sees the state left by every node before it.
    root->addChild(callbackNode(&TextureProbe::read, &probe));
    SoCallbackAction action(SbViewportRegion(64, 64));
    action.apply(root);
    root->unref();
    return probe;
}

} // namespace

TEST(SoCartoonShaderRender, CrispShowsExactlyTheFourTones)
{
    const RenderResult picture = renderSceneText(litSphere("CRISP"), 160, 160);
    const std::map<int, int> seen = greys(picture);
    std::set<int> values;
    for (const auto& entry : seen)
        values.insert(entry.first);
    // A non-grey pixel would add -1 and any blended grey would add another key, so this equality
    // also rules out every other colour.
    EXPECT_EQ(values, (std::set<int>{32, 96, 160, 224}));
    for (int tone : {32, 96, 160, 224})
        EXPECT_GT(seen.count(tone) ? seen.at(tone) : 0, 200) << "tone " << tone;
}

TEST(SoCartoonShaderRender, SmoothShowsIntermediateGreys)
{
    const RenderResult picture = renderSceneText(litSphere("SMOOTH"), 160, 160);
    int tones = 0, between = 0;
    for (const auto& entry : greys(picture)) {
        const int v = entry.first;
        if (v == 32 || v == 96 || v == 160 || v == 224)
            tones += entry.second;
        else if (v > 32 && v < 224)
            between += entry.second;
    }
    // between counts greys strictly inside 32..224 that are none of the four tones.
    EXPECT_GT(between, tones) << "filtered bands blend into each other";
}

TEST(SoCartoonShaderRender, FullyLitPlaneShowsTheBrightestTone)
{
    // Every light value is 1: the coordinate must stay on the last texel, not wrap to the
    // first.  A texture transform before the shader does not move the bands.
    for (const char* before : {"", "Texture2Transform { scaleFactor 0.25 1 translation 0.5 0 }\n"}) {
        const RenderResult picture = renderSceneText(
            illumination::frontCamera() + "DirectionalLight { direction 0 0 -1 }\n" +
                plainColour + before + illumination::squareGeometry() +
                "SoCartoonShader {}\n" + toneTexture +
                "IndexedTriangleStripSet { coordIndex [ 0, 3, 1, 4, 2, 5, -1, 3, 6, 4, 7, 5, 8, -1 ] }\n",
            64, 64);
        const std::map<int, int> seen = greys(picture);
        // Exactly one grey level means no pixel of the square fell into another band.
        ASSERT_EQ(seen.size(), 1u) << before;
        EXPECT_EQ(seen.begin()->first, 224) << before;
        // More than 3000 of the 4096 pixels, so the square fills most of the view.
        EXPECT_GT(seen.begin()->second, 3000) << before;
    }
}

TEST(SoCartoonShader, PublishesClampedCoordinatesAndTheStyleQuality)
{
    struct Case {
        const char* style;
        float quality;
    };
    // Each style is paired with the texture quality the shader is expected to publish for it.
    for (const Case& c : {Case{"CRISP", 0.1f}, Case{"SMOOTH", 0.6f}, Case{"ALMOST_REAL", 1.0f}}) {
        // One light at 60 degrees and one head-on: their light values add to 1.5, which must
        // clamp.
        const TextureProbe probe = probeTexture(
            illumination::frontCamera() + "DirectionalLight { direction 0.8660254 0 -0.5 }\n" +
            "DirectionalLight { direction 0 0 -1 }\n" + illumination::squareGeometry() +
            "SoCartoonShader { cartoonStyle " + c.style + " }\n");
        EXPECT_FLOAT_EQ(probe.quality, c.quality) << c.style;
        ASSERT_EQ(probe.type, SoTextureCoordinateElement::EXPLICIT) << c.style;
        ASSERT_EQ(probe.coords.size(), 12u) << c.style;
        for (const SbVec2f& st : probe.coords) {
            // 1 − 1/4096 = 4095/4096 is exactly representable, so exact equality holds. This value
            // keeps a full light value inside the last texel.
            EXPECT_EQ(st[0], 1.0f - 1.0f / 4096.0f) << c.style;
            // The t coordinate is always 0, the image's only row.
            EXPECT_EQ(st[1], 0.0f) << c.style;
        }
    }
    // Lit at 60 degrees: the value itself.
    const TextureProbe half = probeTexture(illumination::frontCamera() +
                                           "DirectionalLight { direction 0.8660254 0 -0.5 }\n" +
                                           illumination::squareGeometry() + "SoCartoonShader {}\n");
    ASSERT_EQ(half.coords.size(), 12u);
    // cos 60° = 0.5, so the s coordinate equals the unclamped light value.
    EXPECT_NEAR(half.coords[0][0], 0.5f, 1e-5);
}

TEST(SoCartoonShader, WithoutAGeneratorLeavesTheTextureCoordinates)
{
    // The element starts empty: no values, so no coordinates are published.
    illumination::Probe empty = illumination::probeScene("Separator {}\n",
                                                         illumination::Traversal::Callback);
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.values.empty());
    const TextureProbe probe = probeTexture("SoCartoonShader { cartoonStyle SMOOTH }\n");
    // With no light values to convert, the coordinate element is left as found, but the style's
    // quality is still set.
    EXPECT_NE(probe.type, SoTextureCoordinateElement::EXPLICIT);
    EXPECT_FLOAT_EQ(probe.quality, 0.6f);
}

TEST(SoCartoonShader, SmallerGeometryPublishesOnlyItsOwnValues)
{
    // After the two-strip square, the first strip alone: 6 values and coordinates, not 12.
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n" + illumination::frontCamera() +
                                  "DirectionalLight { direction 0 0 -1 }\n" +
                                  illumination::squareGeometry() + "SoCartoonShader {}\n");
    ASSERT_NE(root, nullptr);
    illumination::Probe light;
    TextureProbe texture;
    // Both callbacks come after the shader, so they read its result.
    root->addChild(callbackNode(&illumination::Probe::read, &light));
    root->addChild(callbackNode(&TextureProbe::read, &texture));
    SoCallbackAction action(SbViewportRegion(64, 64));
    action.apply(root);
    EXPECT_EQ(light.count, 12);
    EXPECT_EQ(texture.coords.size(), 12u);

    // The generator is child 4 of the parsed root; the type check guards that index.
    auto* generator = static_cast<SoGenerateIlluminatedGeometry*>(root->getChild(4));
    ASSERT_TRUE(generator->isOfType(SoGenerateIlluminatedGeometry::getClassTypeId()));
    // Keeping the first seven indices leaves the first strip and its -1 terminator.
    generator->coordIndex.setNum(7);
    generator->normalIndex.setNum(7);
    // The same action and probes are reused. TextureProbe::read clears its list first, so the
    // second count stands on its own.
    action.apply(root);
    EXPECT_EQ(light.count, 6);
    EXPECT_EQ(texture.coords.size(), 6u);
    root->unref();
}
