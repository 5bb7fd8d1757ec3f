// tools/packer/formwriter.h: assembles "FORM" game data containers from plain resource records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/packer/form_room.h"

// Header chunk. Fields a format version does not store are simply not written for it.
enum class FormHeaderTag : uint8_t { GEN8, GEN7, GENL };

struct FormHeader {
    FormHeaderTag tag = FormHeaderTag::GEN8;
    uint8_t debugOff = 1;  // 0 only in data built for debugging
    uint8_t formatVersion = 16;
    std::string configName = "Default";
    int32_t lastInstanceId = 100000;  // instance ids start above it, clear of object indices
    int32_t lastTileId = 10000000;
    int32_t gameId = 0;
    std::string projectName = "game";  // format version 8 and above
    int32_t majorVersion = 1;          // 2 or more: version-2 mode; format version 8 and above
    int32_t windowWidth = 800;         // this and the next two: format version 8 and above
    int32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint64_t featureBits = ~uint64_t(0);  // format version 12 and above
    int32_t steamAppId = 0;               // format version 13 and above
    std::vector<int32_t> roomOrder;
    float gameSpeed = 60.0f;  // format version 14 and above, version-2 mode only
};

// Info flags as game data written by other tools commonly carries them: texture interpolation (0x8),
// the cursor shown, a resizable window and others; the header's default above is vsync alone.
constexpr uint32_t kFormCommonInfoFlags = 0x8E8, kFormInfoInterpolation = 0x8;

// Option bits of the newer OPTN form; the older form keeps one word per bit.
constexpr uint32_t kFormOptionFullScreen = 0x1;
constexpr uint32_t kFormOptionNewAudio = 0x4;
constexpr uint32_t kFormOptionShowCursor = 0x10;
constexpr uint32_t kFormOptionChangeDisplay = 0x80;
constexpr uint32_t kFormOptionAltEnter = 0x200;
constexpr uint32_t kFormOptionFreezeInactive = 0x8000;
constexpr uint32_t kFormOptionAbortOnError = 0x200000;
constexpr uint32_t kFormOptionCollisionTree = 0x4000000;
constexpr uint32_t kFormOptionBoundingBox = 0x8000000;
// The bits whose reader default is "set".
constexpr uint32_t kFormOptionDefaultBits =
    0x10 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000;

struct FormConstant {
    std::string name;
    std::string value;  // the value as text, as the game wrote it
};

// Fields the runtime keeps but never uses are named by their offset in the newer form.
struct FormOptions {
    bool olderForm = false;  // one word per option instead of a bit set
    uint32_t formNumber = 2;  // newer form only; the reader accepts 2
    uint32_t bits = kFormOptionDefaultBits;
    int32_t kept16 = 100;
    uint32_t windowColour = 0;  // 0xBBGGRR
    int32_t colourDepthCode = 0;
    int32_t resolutionCode = 0;
    int32_t frequencyCode = 0;
    int32_t kept36 = 0;
    int32_t kept40 = 0;
    std::optional<std::string> keptText52;  // none: offset 0
    uint32_t keptFlag56 = 255;
    std::vector<FormConstant> constants;
};

struct FormLanguage {
    std::string name;
    std::string region;
    std::vector<std::string> texts;  // one per key, in key order
};

struct FormLanguages {
    uint32_t firstWord = 1;  // not read by the runtime
    std::vector<std::string> keys;
    std::vector<FormLanguage> languages;
};

// An encoded image (PNG bytes, or the runtime's own "RAW " form) given by the caller as is.
struct FormTexturePage {
    uint32_t flags = 0;      // bit 0 goes to the texture creation
    uint32_t pageValue = 0;  // written only in version-2 mode
    std::vector<uint8_t> image;
};

// The 22-byte rectangle record; `texture` is the index of a FormTexturePage.
struct FormPageEntry {
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint16_t xOffset = 0, yOffset = 0;
    uint16_t cropWidth = 0, cropHeight = 0;
    uint16_t fullWidth = 0, fullHeight = 0;
    int16_t texture = 0;
};

// One EMBI entry: a named image, a page entry by index (-1: none). No name is a zero offset.
struct FormEmbeddedImage {
    std::optional<std::string> name;
    int32_t entry = -1;
};

// One SPRT entry. Frames name page entries by index (-1: no entry). Kinds 1 (vector) and 2
// (skeleton) carry their block as given bytes behind the entry's own words.
struct FormSprite {
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 0;  // 1 precise, 2 rotated box
    int32_t xOrigin = 0, yOrigin = 0;
    bool extendedHeader = false;  // frame count -1, then version, kind and (version-2 mode) speed
    uint32_t entryVersion = 1;
    int32_t kind = 0;
    float playbackSpeed = 30.0f;  // extended header in version-2 mode only
    int32_t playbackSpeedType = 0;
    std::vector<int32_t> frames;
    std::vector<std::vector<uint8_t>> masks;  // width x height bytes each, non-zero solid; packed on writing
    uint32_t vectorVersion = 8;               // kind 1: 8 and above write the frames as its entry list
    std::vector<uint8_t> kindBlock;           // kind 1: after the entry list; kind 2: the whole block
};

// One BGND entry; `entry` names a page entry by index (-1: none). The tile set is written only in
// version-2 mode, and read there only when its version is 2 or more.
struct FormBackground {
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    int32_t entry = -1;
    int32_t tileSetVersion = 0;
    int32_t tileWidth = 0, tileHeight = 0, tileBorderX = 0, tileBorderY = 0, tilesPerRow = 0;
    int32_t framesPerTile = 0;
    int64_t frameLengthMicros = 0;
    std::vector<uint32_t> tileIds;  // tile count x frames per tile; the count is its size / frames per tile
};

struct FormPathPoint {
    float x = 0, y = 0;
    float speed = 100;  // percent
};

// One PATH entry. Kind and precision are written as given, so tests can store what a setter would refuse.
struct FormPath {
    std::string name;
    int32_t kind = 0;  // 0 straight, 1 smooth
    bool closed = false;
    int32_t precision = 4;
    std::vector<FormPathPoint> points;
};

// One SHDR entry: eight source texts (four vertex and fragment pairs; the second pair is GLSL),
// none for an absent text. Extended entries carry a level word and its words, all zero here.
struct FormShader {
    std::string name;
    int32_t kind = 1;
    std::optional<std::string> sources[8];
    std::vector<std::string> attributes;
    bool extended = false;
    uint32_t level = 0;
};

struct FormKerningPair {
    uint16_t preceding = 0;  // the character before this one
    int16_t amount = 0;      // pixels
};

// One glyph record: its box on the font's page image, the pen step and the kerning pairs.
struct FormGlyph {
    uint16_t code = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t advance = 0, offset = 0;
    std::vector<FormKerningPair> kerning;
};

// One FONT entry; `entry` names the page entry holding every glyph image (-1: none). Glyphs are
// written in the order given.
struct FormFont {
    std::string name;
    std::optional<std::string> faceName;  // none: offset 0
    int32_t size = 12;                    // points
    bool bold = false, italic = false;
    uint16_t first = 32;
    int32_t last = 127;
    uint8_t charset = 0;     // 0: not given
    int32_t antialias = -1;  // -1: not given
    int32_t entry = -1;
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<FormGlyph> glyphs;
};

struct FormScript {
    std::string name;
    uint32_t codeIndex = 0;
};

// EXTN: packages of native files and the functions scripts call in them. Types: 1 text, else real.
struct FormExtensionFunction {
    std::string name;          // what scripts call
    uint32_t id = 0;           // unique over the whole game
    uint32_t kind = 12;        // calling convention: 12 cdecl, else stdcall
    uint32_t returnType = 2;
    std::string externalName;  // the library's export
    std::vector<uint32_t> argumentTypes;
};

struct FormExtensionFile {
    std::string fileName;  // the native library
    std::optional<std::string> finalName;
    std::optional<std::string> initName;
    uint32_t kind = 1;     // kept, never read
    std::vector<FormExtensionFunction> functions;
};

struct FormExtension {
    std::string name;
    std::optional<std::string> second, third;  // kept, never read
    std::vector<std::optional<FormExtensionFile>> files;  // an empty slot is a zero offset
};

// One handler: written as an event entry with a single action whose code index the reader takes.
struct FormEvent {
    uint32_t type = 0;  // below the definition's eventTypeCount
    uint32_t number = 0;
    uint32_t codeIndex = 0;
};

// One moment: an event entry with a single action, like an object's handler.
struct FormMoment {
    int32_t step = 0;  // moments are written in the order given; the reader wants them by step
    uint32_t codeIndex = 0;
};

struct FormTimeline {
    std::string name;
    std::vector<FormMoment> moments;
};

struct FormPhysicsPoint {
    float x = 0, y = 0;
};

struct FormPhysics {  // stored for data versions above 5 only
    bool enabled = false;
    bool sensor = false;
    int32_t shape = 0;  // 0 circle, 1 box, 2 polygon
    float density = 0;
    float restitution = 0;
    int32_t group = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0.2f;  // this and the next two: data version 9 and above
    bool awake = true;
    bool kinematic = false;
    std::vector<FormPhysicsPoint> points;
};

struct FormObject {
    std::string name;
    int32_t sprite = -1;  // written as is: bit 31 with bits 28..30 clear is the debug marker
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    FormPhysics physics;
    uint32_t eventTypeCount = 15;
    std::vector<FormEvent> events;  // grouped by type on writing, in the order given within a type
};

// A SOND entry. The kind and the group word mean different things to the two audio engines.
struct FormSound {
    std::string name;
    int32_t kind = 101;          // new engine: 100 streamed, 101 WAVE, 102 compressed, 103 decoded at load
    std::string type = ".wav";   // the file's extension
    std::string fileName;
    uint32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    int32_t group = 0;           // audio group (new engine) or preload flag (legacy)
    int32_t audoIndex = -1;      // into the AUDO table of the sound's group; -1 none
};

// A place in a code's bytecode that names a variable or a function: the instruction's byte offset
// (its operand word follows it). The writer links the places of one name into a chain.
enum class FormVariableKind : uint8_t { Instance, Global, Local, Builtin };
struct FormCodeRef {
    uint32_t offset = 0;
    std::string name;
    FormVariableKind kind = FormVariableKind::Instance;  // variables only
};

// One CODE entry: its bytecode (newer opcode numbers; the writer renumbers for the older format)
// with the operand words of its references holding only their flag bits.
struct FormCode {
    std::string name;
    std::vector<uint8_t> bytecode;
    uint16_t localCount = 0;
    uint16_t argumentWord = 0;  // low 13 bits the argument count, top 3 bits flags
    std::vector<FormCodeRef> variables;
    std::vector<FormCodeRef> functions;
    // Newer format only: the index of another code (one that joins none) whose bytecode block this
    // code joins. Its bytecode is placed after the owner's and earlier joiners', and its entry names
    // the whole block with its own start offset, as a function compiled inside a script is.
    std::optional<uint32_t> joinsBlockOf;
};

// Where a chunk landed in the built container.
struct FormChunkSpan {
    std::string tag;
    uint32_t dataOffset = 0;  // first byte of the chunk data, counted from the container's first byte
    uint32_t size = 0;
};

struct FormLayout {
    std::vector<FormChunkSpan> chunks;  // in container order
};

// Null when the container has no chunk of that tag.
const FormChunkSpan* FormLayout_Find(const FormLayout& layout, std::string_view tag);

// The whole game data; a default one builds a valid container holding no resources.
// Chunks not listed here are written empty (count 0), DAFL with size 0.
struct FormWriter {
    FormHeader header;
    FormOptions options;
    FormLanguages languages;
    std::vector<FormTexturePage> texturePages;  // TXTR
    std::vector<FormPageEntry> pageEntries;     // TPAG
    std::vector<FormEmbeddedImage> embeddedImages;  // EMBI, written only when there is one
    std::vector<std::optional<FormSprite>> sprites;  // SPRT; an empty slot keeps its index
    std::vector<std::optional<FormBackground>> backgrounds;  // BGND; an empty slot keeps its index
    std::vector<std::optional<FormFont>> fonts;       // FONT; an empty slot keeps its index
    std::vector<std::optional<FormPath>> paths;       // PATH; an empty slot keeps its index
    std::vector<std::optional<FormScript>> scripts;  // an empty slot keeps its index
    std::vector<std::optional<FormExtension>> extensions;  // EXTN; an empty slot is a zero offset
    std::vector<std::optional<FormShader>> shaders;  // SHDR; an empty slot is a zero offset
    std::vector<uint32_t> globalInitCodes;           // GLOB: code indices, run in this order
    std::vector<std::optional<FormTimeline>> timelines;  // TMLN; an empty slot keeps its index
    std::vector<std::optional<FormObject>> objects;
    std::vector<std::optional<FormRoom>> rooms;      // ROOM; an empty slot keeps its index
    std::vector<std::optional<FormSound>> sounds;    // SOND; an empty slot keeps its index
    std::vector<std::string> audioGroups;            // AGRP names; group 0 is the container itself
    std::vector<std::vector<uint8_t>> audio;         // AUDO: group 0's RIFF WAVE or Ogg Vorbis files
    std::vector<std::string> stringTable;  // STRG entries, indexed by the bytecode
    // CODE, VARI and FUNC, written only when there is code; the header's format version chooses
    // the older (below 15) or newer layout.
    std::vector<std::optional<FormCode>> codes;

    // The container bytes; empty only when it would pass 4 GiB. `layout` (may be null) receives
    // where each chunk landed, so a test can change one field afterwards.
    std::vector<uint8_t> Build(FormLayout* layout = nullptr) const;
};

// An "audiogroup%d.dat" file: a FORM holding one AUDO chunk with these files, its offsets counted
// from the file's first byte.
std::vector<uint8_t> FormAudioGroup_Build(const std::vector<std::vector<uint8_t>>& audio);

// Rasterises characters first .. last of a TrueType file at `size` points (96 dots per inch,
// antialiased) into a new texture page and page entry of `game`, and fills `font` with the glyph
// table and kerning pairs (its name fields are left to the caller). Characters the face lacks get
// no record. False, with `why` said and `game` unchanged, when the file cannot be read as a font.
bool FormFont_Rasterise(FormWriter& game, const std::string& fontFile, int32_t size, uint16_t first, int32_t last,
                        FormFont* font, std::string* why);

// The debug-info file that travels beside the game data: line tables and source texts per code
// index, and the texts the remote debugger sends.
struct FormDebugInfo {
    std::vector<std::optional<std::vector<uint32_t>>> lineTables;  // DBGI
    std::vector<std::optional<std::string>> sources;               // SCPT
    std::vector<std::string> instanceTexts;                        // INST

    std::vector<uint8_t> Build(FormLayout* layout = nullptr) const;
};

// Little-endian access to built bytes, for tests that read or change one field. The offset must
// lie inside the bytes (asserted).
uint32_t Form_Read32(const std::vector<uint8_t>& bytes, uint32_t offset);
uint16_t Form_Read16(const std::vector<uint8_t>& bytes, uint32_t offset);
void Form_Write32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value);
void Form_Write16(std::vector<uint8_t>& bytes, uint32_t offset, uint16_t value);
void Form_Write8(std::vector<uint8_t>& bytes, uint32_t offset, uint8_t value);
// The NUL-terminated text at an offset; empty when the offset or the text runs past the bytes.
std::string_view Form_TextAt(const std::vector<uint8_t>& bytes, uint32_t offset);
