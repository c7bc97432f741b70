// Materials: a renderer's own copy is separate from the shared material, and scene data
// defines, shares and names materials.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/HeadlessWorld.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

// Two renderers start from one shared material. The first then asks for its own copy, and changes
// on either side must not leak to the other.
TEST(MaterialInstance, OwnCopyLeavesTheSharedMaterialAlone)
{
    HeadlessWorld world;
    Material* shared = Materials::Define("TestBody", ShaderKind::Lit);
    shared->SetColor(Color::Red);
    MeshRenderer& a = world.Spawn<MeshRenderer>("A");
    MeshRenderer& b = world.Spawn<MeshRenderer>("B");
    a.material = shared;
    b.material = shared;

    // Asking for the material is what makes the copy; later calls return the same one. Code that
    // only wants to read should use the draw or shared material, which creates nothing.
    Material* own = a.GetMaterial();
    EXPECT_EQ(a.GetMaterial(), own) << "the copy is made once";
    EXPECT_NE(own, shared);
    EXPECT_TRUE(own->IsInstance());
    EXPECT_EQ(own->GetColor(), Color::Red) << "the copy starts with the shared values";

    own->SetColor(PROP_FRESNEL_COLOR, Color::White);
    own->SetColor(Color::Green);
    EXPECT_EQ(shared->GetColor(PROP_FRESNEL_COLOR), Color::Black);
    EXPECT_EQ(shared->GetColor(), Color::Red);
    // Drawing uses a renderer's own copy if it has one, and otherwise the shared material itself,
    // here compared by address.
    EXPECT_EQ(&b.DrawMaterial(), shared);
    EXPECT_EQ(a.DrawMaterial().GetColor("_FresnelColor"), Color::White);

    // A change to the shared material still reaches renderers without a copy only.
    shared->SetFloat(PROP_EXTRUSION, 20.0f);
    EXPECT_EQ(b.DrawMaterial().GetFloat("_ExtrusionAmount"), 20.0f);
    EXPECT_EQ(a.DrawMaterial().GetFloat("_ExtrusionAmount"), 0.0f);

    // Assigning a shared material drops the renderer's own copy, so the green and white set above
    // no longer show.
    a.SetSharedMaterial(shared);
    EXPECT_FALSE(a.HasOwnMaterial());
    EXPECT_EQ(&a.DrawMaterial(), shared);
}

// A property holds one kind of value. Reading it as another kind does not convert it but returns
// that kind's empty value: black, 0 or null.
TEST(MaterialProperties, KindsAreKeptApart)
{
    Material m("", ShaderKind::Lit);
    Texture* checker = Textures::Find("checker");
    ASSERT_NE(checker, nullptr);
    m.SetTexture("_MainTex", checker);
    m.SetFloat("_Glow", 2.5f);
    EXPECT_EQ(m.MainTexture(), checker);
    EXPECT_EQ(m.GetFloat("_Glow"), 2.5f);
    // Asking for the wrong kind, or a missing name, gives the empty value.
    EXPECT_EQ(m.GetColor("_Glow"), Color::Black);
    EXPECT_EQ(m.GetFloat("_MainTex"), 0.0f);
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    EXPECT_FALSE(m.HasProperty("_Missing"));
    // Lit materials start with the rim flash off and no extrusion.
    EXPECT_EQ(m.GetColor(PROP_FRESNEL_COLOR), Color::Black);
    // The default sky starts at exposure 1, unlike a missing float, which would read 0.
    EXPECT_EQ(Materials::DefaultSky()->GetFloat(PROP_EXPOSURE), 1.0f);
}

// Loads a scene in which a material is used before it is defined, and others are wrong in several
// ways. Loading must succeed, log each mistake and put a usable default in its place.
TEST(MaterialSceneData, NamedMaterialsAreSharedAndBadEntriesFallBack)
{
    RegisterRenderTypes();
    HeadlessWorld world;
    LogCapture log;
    // "Late" is used before the object that defines it.
    const char* scene = R"({"objects": [
      {"name": "First", "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "SceneLate"}]},
      {"name": "Second", "components": [{"type": "MeshRenderer", "material":
          {"name": "SceneLate", "color": "#ff0000", "texture": "grid", "_ExtrusionAmount": 4, "_FresnelColor": [0, 0, 1]}}]},
      {"name": "Third", "components": [{"type": "MeshRenderer", "material": "NoSuchMaterial"}]},
      {"name": "Fourth", "components": [{"type": "MeshRenderer", "mesh": "teapot", "material": {"shader": "Glass", "bogus": 1}}]}
    ]})";
    const SceneLoadReport report = world.LoadSceneFromText("MaterialScene", scene);
    ASSERT_TRUE(report.loaded);
    world.Step();

    auto renderer = [&](const char* name) { return world.FindObject(name)->GetComponent<MeshRenderer>(); };
    Material* late = renderer("First")->SharedMaterial();
    ASSERT_NE(late, nullptr);
    // Equal pointers prove that the early reference and the later definition ended as one
    // material, so the values checked next hold for both renderers.
    EXPECT_EQ(renderer("Second")->SharedMaterial(), late);
    // The hex colour has no alpha digits and the array has only three numbers; in both cases alpha
    // becomes 1.
    EXPECT_EQ(late->GetColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(late->MainTexture(), Textures::Find("grid"));
    EXPECT_EQ(late->GetFloat(PROP_EXTRUSION), 4.0f);
    EXPECT_EQ(late->GetColor(PROP_FRESNEL_COLOR), Color(0, 0, 1, 1));

    EXPECT_EQ(renderer("Third")->SharedMaterial(), Materials::Default());
    EXPECT_TRUE(log.Mentions("no material named 'NoSuchMaterial'")) << log.Dump();
    EXPECT_TRUE(log.Mentions("unknown shader")) << log.Dump();
    EXPECT_TRUE(log.Mentions("'bogus' is not a property")) << log.Dump();
    EXPECT_TRUE(log.Mentions("no mesh named 'teapot'")) << log.Dump();
    // The unknown mesh falls back to the box and the unknown shader to Lit, so the object can
    // still be drawn.
    EXPECT_EQ(renderer("Fourth")->MeshData().name, "box");
    EXPECT_EQ(renderer("Fourth")->SharedMaterial()->Shader(), ShaderKind::Lit);
    // The fourth object alone carries three bad values. The exact total is left open.
    EXPECT_GE(report.problems, 3);
}

// A missing picture gives null and a log entry that names it, while a generated one is available
// without a file.
TEST(TextureFiles, MissingPictureIsLoggedAndYieldsNone)
{
    LogCapture log;
    EXPECT_EQ(Textures::Find("no_such_picture"), nullptr);
    EXPECT_TRUE(log.Mentions("no_such_picture")) << log.Dump();
    // Generated pictures come with their pixels.
    Texture* dot = Textures::Find("particle");
    ASSERT_NE(dot, nullptr);
    // The particle picture is nearly opaque at (16, 16) and fades to almost nothing at the corner.
    EXPECT_GT(dot->GetPixel(16, 16).a, 0.9f);
    EXPECT_LT(dot->GetPixel(0, 0).a, 0.05f);
}

// PNG files store the top row first, while textures count rows from the bottom. Four different
// pixels reveal a missing flip as well as swapped columns.
TEST(TextureFiles, PngRowsAreReadBottomUp)
{
    // A 2 x 2 picture, top row red and green, bottom row blue and half-transparent white.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    // The process id in the name keeps test runs that go on at the same time from overwriting each
    // other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(getpid()) + ".png")).string();
    // Four bytes per pixel times two pixels gives the row length of 8 bytes passed last.
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, pixels, 8));
    Texture* t = Textures::LoadFile(path, "TestPicture");
    // Removed before the checks, so a failed assertion leaves no file behind. The pixels must
    // already be in memory by now.
    std::filesystem::remove(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 2);
    EXPECT_EQ(t->Height(), 2);
    // The file's first row ends up at y = 1, its second at y = 0.
    EXPECT_EQ(t->GetPixel(0, 1), Color(1, 0, 0, 1)) << "top-left";
    EXPECT_EQ(t->GetPixel(1, 1), Color(0, 1, 0, 1));
    EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 1, 1)) << "bottom-left is row 0";
    // An alpha byte of 128 becomes 128 / 255, about 0.502.
    EXPECT_NEAR(t->GetPixel(1, 0).a, 128 / 255.0f, 1e-3f);
    EXPECT_EQ(Textures::Find("TestPicture"), t) << "kept by name";
}
