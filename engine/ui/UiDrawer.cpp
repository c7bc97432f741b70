/*
 * Draws the UI's images and texts over the frame with OpenGL, in window pixels. DrawUiOverlay sets
 * up its GL objects on first use, refreshes the layout and walks the draw list, turning items into
 * quads in one vertex array. Neighbouring quads with the same texture share a batch; the vertices
 * are uploaded together and each batch is one draw call. Everything kept between frames, such as
 * the glyph atlas and the picture textures, sits in one static DrawerState. ReleaseUiDrawer frees
 * and resets it, after which the next draw sets up again. Drawing and releasing both need the GL
 * context current.
 */
#include "engine/ui/UiDrawer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace
{
constexpr int ATLAS_SIZE = 512;
constexpr float BAKE_PIXELS = 32.0f;  // glyphs are baked once and scaled to each text size
constexpr int FIRST_CHAR = 32;
constexpr int CHAR_COUNT = 224;  // code points 32..255: ASCII and Latin-1
constexpr int MAX_LINES = 128;
constexpr float LINE_SPACING = 1.17f;  // DejaVu Sans line height over its pixel size

// Its layout is repeated in the attribute pointers of Init(): position at byte 0, uv at 8, colour
// at 16. A change here has to be made there too.
struct Vertex
{
    float x, y, u, v, r, g, b, a;
};

// A span of neighbouring vertices drawn with one texture; first and count are in vertices, not
// quads.
struct Batch
{
    GLuint texture;
    GLint first;
    GLsizei count;
};

// Cache entry for a picture name. An id of 0 means nothing is uploaded yet, and version is that of
// the pixels last uploaded. The GL texture belongs to the drawer; the Texture is only pointed to.
struct Picture
{
    std::string name;
    const Texture* texture = nullptr;
    GLuint id = 0;
    uint32_t version = 0;
};

struct Line
{
    size_t start = 0, end = 0;  // bytes of the plain text
    float width = 0.0f;
    float size = 0.0f;  // largest text size on the line
};

struct DrawerState
{
    bool ready = false;
    bool failed = false;
    GLuint program = 0, vao = 0, vbo = 0, white = 0, atlas = 0;
    GLint screenUniform = -1;
    bool haveFont = false;
    stbtt_bakedchar glyphs[CHAR_COUNT];
    float ascent = 0.8f;        // of the pixel size
    bool whiteInAtlas = false;  // flat quads sample a white corner of the glyph atlas: one batch
    Vector2 whiteUv;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    std::vector<Picture> pictures;
    size_t vboBytes = 0;
    UiDrawStats stats;
    Line lines[MAX_LINES];
};
DrawerState state;

// Maps window pixels to clip space with the origin at the lower left: on a window 800 wide, x 0
// becomes -1, 400 becomes 0 and 800 becomes 1.
const char* const VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform vec2 screen;
out vec2 vUv;
out vec4 vColor;
void main()
{
    gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0);
    vUv = uv;
    vColor = color;
}
)";

const char* const FRAGMENT_SHADER = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D picture;
out vec4 fragColor;
void main()
{
    fragColor = texture(picture, vUv) * vColor;
}
)";

// The first row of rgba ends up at v 0. No mipmaps are made, so the minifying filter has to be
// set: GL's default one needs them and would leave the texture incomplete.
GLuint MakeTexture(int w, int h, const uint8_t* rgba, bool point)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// The DejaVu Sans of the game's assets, else the one of Debian's fonts-dejavu-core.
bool ReadFont(std::vector<unsigned char>& bytes, std::string& from)
{
    const std::string candidates[] = {
        Assets::Root() + "/fonts/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    // The first candidate that is a regular file, opens and has content wins; the others are
    // passed over without a message.
    for (const std::string& path : candidates) {
        if (!Assets::IsRegularFile(path))
            continue;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!bytes.empty()) {
            from = path;
            return true;
        }
    }
    return false;
}

// Bakes the glyphs into a coverage bitmap, adds a white block and uploads the result as the atlas.
// Without a font usedRows stays 0 and the bitmap blank, but the atlas is still made, because flat
// quads sample its white corner.
void LoadFont()
{
    std::vector<unsigned char> bytes;
    std::string from;
    std::vector<unsigned char> coverage(ATLAS_SIZE * ATLAS_SIZE);
    // After a bake this is the first unused row if all the glyphs fitted, and zero or less if they
    // did not.
    int usedRows = 0;
    if (!ReadFont(bytes, from)) {
        Log::Warning("UI drawer: DejaVu Sans not found (install fonts-dejavu-core or put DejaVuSans.ttf in "
                     "assets/fonts); texts are not drawn");
    } else if ((usedRows = stbtt_BakeFontBitmap(bytes.data(), 0, BAKE_PIXELS, coverage.data(), ATLAS_SIZE, ATLAS_SIZE,
                                                FIRST_CHAR, CHAR_COUNT, state.glyphs)) <= 0) {
        Log::Warning("UI drawer: the font %s did not fit its atlas; texts are not drawn", from.c_str());
    } else {
        stbtt_fontinfo info;
        if (stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
            int ascent = 0, descent = 0, gap = 0;
            stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
            // Stored as a share of the pixel height, so DrawText can multiply it by any text size.
            // If the font info can't be read, the default of 0.8 stays.
            state.ascent = float(ascent) * stbtt_ScaleForPixelHeight(&info, BAKE_PIXELS) / BAKE_PIXELS;
        }
        state.haveFont = true;
        Log::Debug("UI drawer: font %s", from.c_str());
    }
    constexpr int WHITE_BLOCK = 4;
    // The block takes the last 4 rows and columns, so the glyphs must end by row 508. A negative
    // usedRows means the bake ran out of room and the corner may hold glyphs; flat quads then use
    // the separate white texture.
    if (usedRows >= 0 && usedRows <= ATLAS_SIZE - WHITE_BLOCK) {
        for (int y = ATLAS_SIZE - WHITE_BLOCK; y < ATLAS_SIZE; ++y)
            for (int x = ATLAS_SIZE - WHITE_BLOCK; x < ATLAS_SIZE; ++x)
                coverage[size_t(y) * ATLAS_SIZE + size_t(x)] = 255;
        // The middle of the block, 510 / 512. Linear filtering there reads texels 509 and 510,
        // both white, so no glyph edge bleeds in.
        const float centre = (ATLAS_SIZE - WHITE_BLOCK * 0.5f) / float(ATLAS_SIZE);
        state.whiteUv = {centre, centre};
        state.whiteInAtlas = true;
    }
    // Colour is white throughout and coverage goes into alpha, so the vertex colour tints the
    // glyphs and blending smooths their edges.
    std::vector<uint8_t> rgba(ATLAS_SIZE * ATLAS_SIZE * 4, 255);
    for (size_t i = 0; i < coverage.size(); ++i)
        rgba[i * 4 + 3] = coverage[i];
    state.atlas = MakeTexture(ATLAS_SIZE, ATLAS_SIZE, rgba.data(), false);
}

bool Init()
{
    // A failed build is not tried again, so the error is logged once and not every frame.
    if (state.ready || state.failed)
        return state.ready;
    std::string error;
    state.program = BuildGlProgram(VERTEX_SHADER, FRAGMENT_SHADER, "UI drawer", error);
    if (!state.program) {
        Log::Error("%s; the UI is not drawn", error.c_str());
        state.failed = true;
        return false;
    }
    state.screenUniform = glGetUniformLocation(state.program, "screen");
    glGenVertexArrays(1, &state.vao);
    glGenBuffers(1, &state.vbo);
    // The vertex array records the layout together with the buffer bound at each
    // glVertexAttribPointer call, so both have to be bound before the calls below.
    glBindVertexArray(state.vao);
    glBindBuffer(GL_ARRAY_BUFFER, state.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    state.white = MakeTexture(1, 1, white, true);
    LoadFont();
    state.vertices.reserve(6 * 1024);
    state.batches.reserve(64);
    state.ready = true;
    // Handed over only after ready is set, the flag ReleaseUiDrawer checks before it deletes
    // anything.
    GlContext::OnClosing(&ReleaseUiDrawer);
    return true;
}

// Gives the GL texture for a picture name, uploading it when first needed and again when the
// Texture's version differs. An empty name, a failed lookup or a picture without size gives the
// white texture, so the quad shows its plain colour.
GLuint PictureTexture(const std::string& name)
{
    if (name.empty())
        return state.white;
    Picture* found = nullptr;
    for (Picture& p : state.pictures)
        if (p.name == name) {
            found = &p;
            break;
        }
    if (!found) {
        // Looked up once; a missing picture draws as flat colour from then on.
        state.pictures.push_back({name, Textures::Find(name), 0, 0});
        // Taken after the push, since a growing vector moves its elements.
        found = &state.pictures.back();
    }
    const Texture* t = found->texture;
    if (!t || t->Width() <= 0 || t->Height() <= 0)
        return state.white;
    // The old texture is deleted and made anew, so a picture that changed its size needs no case
    // of its own.
    if (!found->id || found->version != t->Version()) {
        if (found->id)
            glDeleteTextures(1, &found->id);
        found->id = MakeTexture(t->Width(), t->Height(), t->Pixels().data(), t->pointFilter);
        found->version = t->Version();
    }
    return found->id;
}

// Appends two triangles for a rectangle in the element's local space, with m taking each corner to
// the screen. slant moves the two upper corners to the right, which leans italic glyphs.
void Quad(GLuint texture, const Matrix4& m, Vector2 lo, Vector2 hi, Vector2 uvLo, Vector2 uvHi, const Color& c,
          float slant = 0.0f)
{
    // Only the last batch can grow. Going back to an earlier texture opens a new batch, because
    // joining the older one would change which quad covers which.
    if (state.batches.empty() || state.batches.back().texture != texture)
        state.batches.push_back({texture, GLint(state.vertices.size()), 0});
    auto at = [&](float x, float y, float u, float v) {
        const Vector3 p = m.MultiplyPoint({x, y, 0.0f});
        state.vertices.push_back({p.x, p.y, u, v, c.r, c.g, c.b, c.a});
    };
    at(lo.x, lo.y, uvLo.x, uvLo.y);
    at(hi.x, lo.y, uvHi.x, uvLo.y);
    at(hi.x + slant, hi.y, uvHi.x, uvHi.y);
    at(lo.x, lo.y, uvLo.x, uvLo.y);
    at(hi.x + slant, hi.y, uvHi.x, uvHi.y);
    at(lo.x + slant, hi.y, uvLo.x, uvHi.y);
    state.batches.back().count += 6;
}

void DrawImage(const Image& image, const UiRect& rect, const Color& color)
{
    const UiRectArea a = rect.LocalArea();
    Vector2 lo = a.min, hi = a.max, uvHi{1.0f, 1.0f};
    // The rectangle and its texture coordinates shrink by the same share, so a partial fill cuts
    // the picture off instead of squeezing it: 200 wide at 0.25 is drawn 50 wide with u from 0 to
    // 0.25.
    const float fill = Mathf::Clamp01(image.fillAmount);
    if (image.fillMethod == ImageFill::Horizontal) {
        hi.x = lo.x + (hi.x - lo.x) * fill;
        uvHi.x = fill;
    } else if (image.fillMethod == ImageFill::Vertical) {
        hi.y = lo.y + (hi.y - lo.y) * fill;
        uvHi.y = fill;
    }
    // Leaving here also spares an invisible picture its lookup and upload.
    if (hi.x <= lo.x || hi.y <= lo.y || color.a <= 0.0f)
        return;
    const Matrix4 m = rect.Owner().LocalToWorld();
    // The white corner of the atlas lets flat images share a batch with the texts around them.
    // Both uv corners are the same point, so uvHi plays no part.
    if (image.picture.empty() && state.whiteInAtlas)
        Quad(state.atlas, m, lo, hi, state.whiteUv, state.whiteUv, color);
    else
        Quad(PictureTexture(image.picture), m, lo, hi, {0.0f, 0.0f}, uvHi, color);
}

// One code point from UTF-8 at `i` (advanced past it); unknown bytes read as '?'.
uint32_t NextCodePoint(const std::string& s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    // The lead byte tells how many bytes follow. A continuation byte in lead position, 0x80 to
    // 0xBF, counts as one unknown character.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return '?';
    // Keeps the payload bits of the lead byte. For 0xC3 0xA9 that is 0xC3 & 0x1F = 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = b & (0x3F >> extra);
    // The size test stops a sequence cut short by the end of the text from reading past it.
    for (; extra > 0 && i < s.size(); --extra)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// Code points without a baked glyph, control characters included, use the one of '?', so the index
// stays in the array and the result is never null.
const stbtt_bakedchar* Glyph(uint32_t cp)
{
    if (cp < uint32_t(FIRST_CHAR) || cp >= uint32_t(FIRST_CHAR + CHAR_COUNT))
        cp = '?';
    return &state.glyphs[cp - FIRST_CHAR];
}

// Breaks the plain text into lines at line feeds and, where it overflows the width, at
// the last space. Returns the number of lines.
int BreakLines(const std::string& plain, const std::vector<TextRun>& runs, float width)
{
    int count = 0;
    Line line;
    size_t lastSpace = 0;
    float widthAtSpace = 0.0f;
    size_t run = 0;
    size_t i = 0;
    // A turn adds at most one line, so this test keeps count within the array; text after the
    // 128th line is dropped.
    while (i < plain.size() && count < MAX_LINES) {
        // Positions only grow, so one index moving forward finds the run of each character; it
        // stops at the last run.
        while (run + 1 < runs.size() && i >= runs[run].start + runs[run].length)
            ++run;
        const float size = runs.empty() ? 14.0f : runs[run].size;
        const size_t at = i;
        const uint32_t cp = NextCodePoint(plain, i);
        if (cp == '\n') {
            // The line feed belongs to neither line: this one ends before it and the next starts
            // after it.
            line.end = at;
            state.lines[count++] = line;
            line = Line{i, i, 0.0f, 0.0f};
            lastSpace = 0;
            continue;
        }
        line.size = std::max(line.size, size);
        // Baked advances are for 32 pixel glyphs: an advance of 16 is 12 at text size 24.
        const float advance = Glyph(cp)->xadvance * size / BAKE_PIXELS;
        if (cp == ' ') {
            lastSpace = at;
            widthAtSpace = line.width;
        }
        // Breaking needs a space after the line's first character, so a word wider than the area
        // runs over its edge. A space never causes the break itself and may hang over. A width of
        // zero turns wrapping off.
        if (width > 0.0f && line.width + advance > width && lastSpace > line.start && cp != ' ') {
            Line done = line;
            done.end = lastSpace;
            done.width = widthAtSpace;
            state.lines[count++] = done;
            // What follows the space moves to the new line, keeping its measured width. At one
            // text size, a line of 100 with 60 before a space of 8 passes on 32; the current
            // character is added below.
            line = Line{lastSpace + 1, lastSpace + 1,
                        line.width - widthAtSpace - Glyph(' ')->xadvance * size / BAKE_PIXELS, size};
            lastSpace = 0;
        }
        line.width += advance;
    }
    // The rest becomes the last line. After a closing line feed it is empty but still counts
    // towards the height.
    if (count < MAX_LINES) {
        line.end = plain.size();
        state.lines[count++] = line;
    }
    return count;
}

// Sets the lines from the top down in local space, where y points up, with a quad for each glyph
// but the space. Run colours already hold the text's own colour or a tag's, so tint must leave the
// text's colour out or it would be applied twice.
void DrawText(const Text& text, const UiRect& rect, const Color& tint)
{
    if (!state.haveFont)
        return;
    const std::string& plain = text.PlainText();
    const std::vector<TextRun>& runs = text.Runs();
    if (plain.empty() || runs.empty())
        return;
    const UiRectArea a = rect.LocalArea();
    const int lineCount = BreakLines(plain, runs, a.Size().x);
    float total = 0.0f;
    // A line without characters has size 0 and takes the height of the text's font size instead.
    // The loop below uses the same rule, so the block fills exactly this total.
    for (int l = 0; l < lineCount; ++l)
        total += (state.lines[l].size > 0.0f ? state.lines[l].size : float(text.fontSize)) * LINE_SPACING;
    const int align = static_cast<int>(text.alignment);
    // The alignments run row by row, three to a row: LowerCenter is 7, so row 2 and column 1.
    const int row = align / 3, column = align % 3;
    // Upper edge of the whole block. In the middle row, 40 of text in an area from 0 to 100 starts
    // at 70 and ends at 30.
    float top = row == 0 ? a.max.y : row == 1 ? (a.min.y + a.max.y + total) * 0.5f : a.min.y + total;
    const Matrix4 m = rect.Owner().LocalToWorld();
    size_t run = 0;
    for (int l = 0; l < lineCount; ++l) {
        const Line& line = state.lines[l];
        const float height = (line.size > 0.0f ? line.size : float(text.fontSize)) * LINE_SPACING;
        // The spare line spacing is split evenly above and below: at size 100 the line is 117 high
        // and the baseline lies 8.5 plus the ascent under top. Using the line's largest size puts
        // mixed sizes on one baseline.
        const float baseline = top - (height - line.size) * 0.5f - state.ascent * line.size;
        float pen = column == 0   ? a.min.x
                    : column == 1 ? (a.min.x + a.max.x - line.width) * 0.5f
                                  : a.max.x - line.width;
        for (size_t i = line.start; i < line.end;) {
            while (run + 1 < runs.size() && i >= runs[run].start + runs[run].length)
                ++run;
            const TextRun& r = runs[run];
            const uint32_t cp = NextCodePoint(plain, i);
            const stbtt_bakedchar* g = Glyph(cp);
            const float k = r.size / BAKE_PIXELS;
            if (cp != ' ') {
                // Baked offsets count downwards from the baseline, hence the minus signs. With k
                // 1, a yoff of -20 and a glyph 25 high, the quad goes from 5 below the baseline to
                // 20 above it.
                const Vector2 lo{pen + g->xoff * k, baseline - (g->yoff + float(g->y1 - g->y0)) * k};
                const Vector2 hi{lo.x + float(g->x1 - g->x0) * k, baseline - g->yoff * k};
                // The atlas is stored top row first, so the lower edge of the quad takes y1 and
                // the upper edge y0.
                const Vector2 uvLo{g->x0 / float(ATLAS_SIZE), g->y1 / float(ATLAS_SIZE)};
                const Vector2 uvHi{g->x1 / float(ATLAS_SIZE), g->y0 / float(ATLAS_SIZE)};
                const Color c = r.color * tint;
                const float slant = r.italic ? (hi.y - lo.y) * 0.2f : 0.0f;
                Quad(state.atlas, m, lo, hi, uvLo, uvHi, c, slant);
                if (r.bold) {
                    // Bold is the glyph drawn a second time slightly to the right: by 1 up to size
                    // 24, by 2 at size 48. The pen advances as usual, so the widths from
                    // BreakLines still hold.
                    const float shift = std::max(1.0f, r.size / 24.0f);
                    Quad(state.atlas, m, {lo.x + shift, lo.y}, {hi.x + shift, hi.y}, uvLo, uvHi, c, slant);
                }
            }
            pen += g->xadvance * k;
        }
        top -= height;
    }
}
}  // namespace

void DrawUiOverlay(void* context, int widthPixels, int heightPixels)
{
    auto* ui = static_cast<UiSystem*>(context);
    // Init() comes last, so no GL object is made for a missing UI or an empty window.
    if (!ui || widthPixels <= 0 || heightPixels <= 0 || !Init())
        return;
    // Set before Refresh(), so that the layout is made for the size about to be drawn.
    UiScreen::SetSize(widthPixels, heightPixels);
    // Laid out already this frame unless the window changed size since.
    ui->Refresh();
    state.vertices.clear();
    state.batches.clear();
    state.stats = {};
    for (const UiDrawItem& item : ui->DrawList()) {
        if (!item.graphic)
            continue;
        const UiRect* rect = item.graphic->Rect();
        if (!rect)
            continue;
        Color tint = item.graphic->tint;
        // Climbs from the item's own object to the nearest button that targets this graphic; a
        // button with another target is passed over and the climb goes on.
        for (const GameObject* o = item.object; o; o = o->Parent())
            if (const Button* b = o->GetComponent<Button>(); b && b->targetGraphic == item.graphic) {
                tint = tint * b->StateTint();
                break;
            }
        Color c = item.graphic->color * tint;
        c.a *= item.alpha;
        if (const auto* image = dynamic_cast<const Image*>(item.graphic))
            DrawImage(*image, *rect, c);
        else if (const auto* text = dynamic_cast<const Text*>(item.graphic))
            DrawText(*text, *rect, Color{tint.r, tint.g, tint.b, tint.a * item.alpha});
    }
    // The figures were reset above, so a frame without quads reports zeros.
    if (state.vertices.empty())
        return;
    // The overlay sets the state it relies on, as depth testing or culling left on by earlier
    // drawing could hide quads. Only the vertex array and program are unbound at the end; the rest
    // stays as set here.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, widthPixels, heightPixels);
    glUseProgram(state.program);
    glUniform2f(state.screenUniform, float(widthPixels), float(heightPixels));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(state.vao);
    glBindBuffer(GL_ARRAY_BUFFER, state.vbo);
    const size_t bytes = state.vertices.size() * sizeof(Vertex);
    // Twice the needed size is reserved, so a UI that grows a little each frame seldom
    // reallocates. The buffer does not shrink before release.
    if (bytes > state.vboBytes) {
        state.vboBytes = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(state.vboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), state.vertices.data());
    // Batches go out in the order they were filled, so later items cover earlier ones.
    for (const Batch& b : state.batches) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    state.stats.drawCalls = int(state.batches.size());
    // Quad() adds six vertices at a time; a bold glyph counts as two quads.
    state.stats.quads = int(state.vertices.size() / 6);
    glBindVertexArray(0);
    glUseProgram(0);
}

UiDrawStats LastUiDrawStats()
{
    return state.stats;
}

void ReleaseUiDrawer()
{
    // Makes a repeated call, or one before anything was set up, do nothing.
    if (!state.ready)
        return;
    for (Picture& p : state.pictures)
        if (p.id)
            glDeleteTextures(1, &p.id);
    state.pictures.clear();
    glDeleteTextures(1, &state.white);
    glDeleteTextures(1, &state.atlas);
    glDeleteBuffers(1, &state.vbo);
    glDeleteVertexArrays(1, &state.vao);
    glDeleteProgram(state.program);
    // Clears ids, caches and flags together, so no deleted texture is used again and the next draw
    // runs the whole of Init().
    state = DrawerState{};
}
