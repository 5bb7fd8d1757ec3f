// tools/packer/game_manifest.cpp: the manifest's records checked and turned into sprites, backgrounds, fonts,
// scripts, objects, rooms, sounds and audio groups; art is decoded here and laid out on texture pages.
#include "tools/packer/game_manifest.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/packer/png_decode.h"
#include "tools/packer/texture_packer.h"

using nlohmann::json;

namespace {

// Where each record began, kept in the record itself under a key no manifest may use.
constexpr const char* kLineKey = "\x01line";

// Counts the lines the parser has consumed, so a record can learn the line it starts on.
struct LineCountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    const char* at = nullptr;
    // Copies share this counter, so lines are still counted when the parser takes its iterators by
    // value. The text must be walked once: two copies stepping over the same newline would count
    // it twice.
    int* line = nullptr;
    reference operator*() const { return *at; }
    LineCountingIterator& operator++() {
        // Looks at the character before stepping past it, so the counter moves on once a newline
        // has been consumed.
        if (*at == '\n') ++*line;
        ++at;
        return *this;
    }
    LineCountingIterator operator++(int) {
        LineCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const LineCountingIterator& other) const { return at == other.at; }
    bool operator!=(const LineCountingIterator& other) const { return at != other.at; }
};

// Event kinds by the name the manifest uses; the number is the event type of the container.
struct EventKind {
    const char* name;
    uint32_t type;
};
// Names are matched exactly, capitals included: "KeyPress" gives type 9, while "keypress" is
// reported as an unknown event.
constexpr EventKind kEventKinds[] = {
    {"Create", 0}, {"Destroy", 1}, {"Alarm", 2},    {"Step", 3},       {"Collision", 4},
    {"Keyboard", 5}, {"Mouse", 6}, {"Other", 7},    {"Draw", 8},       {"KeyPress", 9},
    {"KeyRelease", 10},
};

// Thrown by Fail and caught in GameManifest_Parse, which hands the text to its caller. The text
// already carries file name, line and record, so nothing is added on the way up.
struct Failure {
    std::string text;
};

// Turns the parsed manifest into records of a FormWriter in one pass. References by name become
// list positions through maps built from the lists, and images wait as pieces until they are
// packed together, after which the callbacks in bindEntries_ fill in the page entries. The first
// problem ends the reading with a Failure, which can leave the target half filled, so the caller
// passes one it can throw away.
class ManifestReader {
public:
    ManifestReader(std::string fileName, std::string baseDir, FormWriter* game, GameManifestAudio* audio)
        : fileName_(std::move(fileName)), baseDir_(std::move(baseDir)), game_(game), audio_(audio) {}

    void Read(const json& root);

private:
    // Builds a message such as `game.json:12: sprite "hero": what`. The line is left out when the
    // record is not an object, the name when it is missing or empty, and the kind when it is given
    // as empty, as for the root.
    [[noreturn]] void Fail(const json& record, const std::string& kind, const std::string& what) const {
        std::string text = fileName_;
        if (record.is_object() && record.contains(kLineKey)) text += ":" + std::to_string(record[kLineKey].get<int>());
        text += ": ";
        if (!kind.empty()) {
            text += kind;
            if (record.is_object() && record.contains("name") && record["name"].is_string() &&
                !record["name"].get<std::string>().empty())
                text += " \"" + record["name"].get<std::string>() + "\"";
            text += ": ";
        }
        throw Failure{text + what};
    }

    // Rejects misspelt keys instead of letting a default quietly take their place. The line key is
    // skipped because the parse callback puts it into the objects itself.
    void CheckKeys(const json& record, const std::string& kind, std::initializer_list<const char*> allowed) const {
        if (!record.is_object()) Fail(record, kind, "must be an object");
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (it.key() == kLineKey) continue;
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                Fail(record, kind, "unknown key \"" + it.key() + "\"");
        }
    }

    // Returns null for an absent optional key, which lets the typed readers below fall back to
    // their default. The pointer leads into the record and lasts as long as the record does.
    const json* Field(const json& record, const std::string& kind, const char* key, bool required) const {
        if (!record.contains(key)) {
            if (required) Fail(record, kind, std::string("\"") + key + "\" is missing");
            return nullptr;
        }
        return &record[key];
    }

    // An empty text is refused even for an optional key; leaving the key out is the way to get the
    // default.
    std::string Text(const json& record, const std::string& kind, const char* key, bool required = true,
                     const std::string& otherwise = "") const {
        const json* v = Field(record, kind, key, required);
        if (!v) return otherwise;
        if (!v->is_string() || v->get<std::string>().empty())
            Fail(record, kind, std::string("\"") + key + "\" must be a non-empty text");
        return v->get<std::string>();
    }

    // The default is returned without being held against `least`, so a caller can allow 0 and
    // above and still get -1 for "not given", as creationCode does. A number written as 3.0 is
    // refused, since the parser holds it as floating point.
    int32_t Whole(const json& record, const std::string& kind, const char* key, bool required = true,
                  int32_t otherwise = 0, int64_t least = INT32_MIN) const {
        const json* v = Field(record, kind, key, required);
        if (!v) return otherwise;
        // Unsigned values are compared before the signed read, because one above the int64 range
        // would turn negative there and could pass the upper limit.
        if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT32_MAX)) ||
            v->get<int64_t>() < least || v->get<int64_t>() > INT32_MAX)
            Fail(record, kind, std::string("\"") + key + "\" must be a whole number" +
                                   (least == 0 ? " not below 0" : least == 1 ? " above 0" : ""));
        return int32_t(v->get<int64_t>());
    }

    float Number(const json& record, const std::string& kind, const char* key, float otherwise) const {
        const json* v = Field(record, kind, key, false);
        if (!v) return otherwise;
        if (!v->is_number()) Fail(record, kind, std::string("\"") + key + "\" must be a number");
        return v->get<float>();
    }

    bool Flag(const json& record, const std::string& kind, const char* key, bool otherwise) const {
        const json* v = Field(record, kind, key, false);
        if (!v) return otherwise;
        if (!v->is_boolean()) Fail(record, kind, std::string("\"") + key + "\" must be true or false");
        return v->get<bool>();
    }

    const json& List(const json& root, const char* key) const {
        // Static, because a reference to it is returned and must outlive the call. An absent list
        // therefore reads as one with no records.
        static const json empty = json::array();
        if (!root.contains(key)) return empty;
        if (!root[key].is_array()) Fail(root, "", std::string("\"") + key + "\" must be a list");
        return root[key];
    }

    // Records' names, unique within their kind; the index is the position in the list.
    std::map<std::string, int32_t> Names(const json& list, const std::string& kind) const {
        std::map<std::string, int32_t> names;
        for (const json& record : list) {
            const std::string name = Text(record, kind, "name");
            // The size is taken before the insertion, so it equals the record's position: the
            // third record gets 2. This holds because a repeated name stops the reading instead of
            // being skipped. The readers append one record per list element, so the same number is
            // the index in the game data.
            if (!names.emplace(name, int32_t(names.size())).second) Fail(record, kind, "the name is used twice");
        }
        return names;
    }

    // An absent key gives -1, the containers' value for "none", while a name that is present but
    // not found is an error. Callers that need the reference must test for the key themselves.
    int32_t Lookup(const json& record, const std::string& kind, const char* key,
                   const std::map<std::string, int32_t>& names, const char* what) const {
        if (!record.contains(key)) return -1;
        const std::string name = Text(record, kind, key);
        auto it = names.find(name);
        if (it == names.end()) Fail(record, kind, std::string("unknown ") + what + " \"" + name + "\"");
        return it->second;
    }

    // Relative files are taken from the manifest's folder: "art/a.png" with the base "games/x"
    // becomes "games/x/art/a.png". Absolute paths stay as they are, and so does a relative one
    // when the base is empty.
    std::string PathOf(const std::string& file) const {
        if (file.empty() || file[0] == '/' || baseDir_.empty()) return file;
        return baseDir_ + "/" + file;
    }

    const RgbaImage& Image(const json& record, const std::string& kind) {
        // The slot is made first and decoded into, so the returned reference points at the image's
        // final place. Pieces keep that address until the packer has run.
        images_.emplace_back();
        std::string why;
        if (!Png_DecodeFile(PathOf(Text(record, kind, "image")), &images_.back(), &why)) Fail(record, kind, why);
        return images_.back();
    }

    void ReadHeader(const json& root);
    void ReadSprites(const json& list);
    void ReadBackgrounds(const json& list);
    void ReadFonts(const json& list);
    void ReadScripts(const json& list);
    void ReadObjects(const json& list);
    void ReadRooms(const json& list);
    void ReadSounds(const json& root);

    std::string fileName_, baseDir_;
    FormWriter* game_;
    GameManifestAudio* audio_;
    std::list<RgbaImage> images_;  // stable addresses for the pieces until the pages are made
    std::vector<PackPiece> pieces_;
    // Work put off until page entries have numbers: each callback takes the list of entry indices,
    // one per piece in the order of pieces_, and stores its own. They capture this reader, so they
    // have to run while it lives.
    std::vector<std::function<void(const std::vector<int32_t>&)>> bindEntries_;
    // Filled from the names before the readers that look them up: objects need sprites_, rooms
    // need backgrounds_ and objects_.
    std::map<std::string, int32_t> sprites_, backgrounds_, objects_;
};

void ManifestReader::ReadHeader(const json& root) {
    // Stands in for an absent "header" or "options"; it is a named local because the references
    // below keep pointing at it.
    const json empty = json::object();
    const json& header = root.contains("header") ? root["header"] : empty;
    CheckKeys(header, "header", {"name", "window"});
    // The current project name is passed as the default, so a manifest without "name" keeps it.
    game_->header.projectName = Text(header, "header", "name", false, game_->header.projectName);
    if (header.contains("window")) {
        const json& w = header["window"];
        if (!w.is_array() || w.size() != 2 || !w[0].is_number_integer() || !w[1].is_number_integer() ||
            w[0].get<int64_t>() < 1 || w[1].get<int64_t>() < 1 || w[0].get<int64_t>() > INT32_MAX ||
            w[1].get<int64_t>() > INT32_MAX)
            Fail(header, "header", "\"window\" must be [width, height] above 0");
        game_->header.windowWidth = w[0].get<int32_t>();
        game_->header.windowHeight = w[1].get<int32_t>();
    }
    const json& options = root.contains("options") ? root["options"] : empty;
    CheckKeys(options, "options", {"newAudio"});
    // The default bits do not contain this one, so false and absent both leave it clear.
    if (Flag(options, "options", "newAudio", false)) game_->options.bits |= kFormOptionNewAudio;
}

void ManifestReader::ReadSprites(const json& list) {
    for (const json& record : list) {
        const std::string kind = "sprite";
        CheckKeys(record, kind, {"name", "image", "frames", "origin", "pixelSize"});
        FormSprite sprite;
        sprite.name = Text(record, kind, "name");
        const int32_t frames = Whole(record, kind, "frames", false, 1, 1);
        // Art drawn at the size it is shown, for a sprite that is placed scaled down.
        const int32_t k = Whole(record, kind, "pixelSize", false, 1, 1);
        const RgbaImage& strip = Image(record, kind);
        // A strip 100 pixels wide with 3 frames is refused; with 4 frames each is 25 wide.
        if (strip.width % frames != 0) Fail(record, kind, "the image's width is not a whole number of frames");
        const int32_t frameWidth = strip.width / frames;
        sprite.width = frameWidth * k;
        sprite.height = strip.height * k;
        if (record.contains("origin")) {
            const json& o = record["origin"];
            if (!o.is_array() || o.size() != 2 || !o[0].is_number_integer() || !o[1].is_number_integer())
                Fail(record, kind, "\"origin\" must be [x, y]");
            // Stored as given, without the factor k that width, height and box get, so it counts
            // pixels of the enlarged sprite: with a 16-pixel frame and k = 2 the middle is 16, not
            // 8.
            sprite.xOrigin = o[0].get<int32_t>();
            sprite.yOrigin = o[1].get<int32_t>();
        }
        // The box holds every pixel that is not fully transparent in any frame.
        int32_t left = frameWidth, top = strip.height, right = -1, bottom = -1;
        for (int32_t y = 0; y < strip.height; ++y)
            for (int32_t x = 0; x < strip.width; ++x)
                if (strip.pixels[(size_t(y) * size_t(strip.width) + size_t(x)) * 4 + 3] != 0) {
                    // Folds the strip's column back into its frame, which lays the frames over
                    // each other: with frames 16 wide, column 20 is column 4 of the second frame.
                    const int32_t fx = x % frameWidth;
                    left = std::min(left, fx), right = std::max(right, fx);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        // A fully transparent sprite gets the whole frame as its box; otherwise the reversed
        // starting values would be stored.
        if (right < 0) left = top = 0, right = frameWidth - 1, bottom = strip.height - 1;
        sprite.bboxLeft = left * k, sprite.bboxTop = top * k;
        // The right and bottom sides are inclusive, so the last source pixel must be covered over
        // its full enlarged width. With k = 2, columns 3 to 10 become 6 to 21; plain
        // multiplication would end at 20 and lose a column.
        sprite.bboxRight = (right + 1) * k - 1, sprite.bboxBottom = (bottom + 1) * k - 1;
        // The frames' pieces follow one another from here, so the callback needs just this start:
        // a sprite with 3 frames added after 5 pieces takes entries 5, 6 and 7.
        const size_t first = pieces_.size();
        for (int32_t f = 0; f < frames; ++f)
            pieces_.push_back({&strip, f * frameWidth, 0, frameWidth, strip.height, true, k});
        const size_t index = game_->sprites.size();
        game_->sprites.push_back(std::move(sprite));
        // Captures the index and not a reference to the sprite, because later sprites can make the
        // vector move its elements before the callback runs.
        bindEntries_.push_back([this, index, first, frames](const std::vector<int32_t>& entries) {
            for (int32_t f = 0; f < frames; ++f) game_->sprites[index]->frames.push_back(entries[first + size_t(f)]);
        });
    }
}

void ManifestReader::ReadBackgrounds(const json& list) {
    for (const json& record : list) {
        const std::string kind = "background";
        CheckKeys(record, kind, {"name", "image", "pixelSize"});
        FormBackground background;
        background.name = Text(record, kind, "name");
        const int32_t k = Whole(record, kind, "pixelSize", false, 1, 1);
        const RgbaImage& image = Image(record, kind);
        const size_t piece = pieces_.size();
        pieces_.push_back({&image, 0, 0, image.width, image.height, false, k});
        const size_t index = game_->backgrounds.size();
        game_->backgrounds.push_back(std::move(background));
        // A background is one piece, so a single entry index is stored; until then `entry` keeps
        // its -1.
        bindEntries_.push_back([this, index, piece](const std::vector<int32_t>& entries) {
            game_->backgrounds[index]->entry = entries[piece];
        });
    }
}

void ManifestReader::ReadFonts(const json& list) {
    for (const json& record : list) {
        const std::string kind = "font";
        CheckKeys(record, kind, {"name", "face", "file", "size", "first", "last"});
        FormFont font;
        font.name = Text(record, kind, "name");
        // Without "face" the record's own name serves as the face name.
        font.faceName = Text(record, kind, "face", false, font.name);
        const int32_t size = Whole(record, kind, "size", true, 0, 1);
        const int32_t first = Whole(record, kind, "first", false, 32, 0);
        const int32_t last = Whole(record, kind, "last", false, 127, 0);
        // `first` is narrowed to 16 bits in the call below, where 65601 would silently become 65.
        // A range of one character, with first equal to last, is accepted.
        if (first > 0xFFFF || last < first) Fail(record, kind, "\"first\" .. \"last\" is not a character range");
        std::string why;
        // Fonts do not go through pieces_: the rasteriser adds a page and an entry to the game
        // itself and sets the font's entry, so no callback is needed.
        if (!FormFont_Rasterise(*game_, PathOf(Text(record, kind, "file")), size, uint16_t(first), last, &font, &why))
            Fail(record, kind, why);
        game_->fonts.push_back(std::move(font));
    }
}

void ManifestReader::ReadScripts(const json& list) {
    // Called for its checks alone; the map is dropped because nothing in a manifest refers to a
    // script by name.
    Names(list, "script");
    for (const json& record : list) {
        CheckKeys(record, "script", {"name", "code"});
        game_->scripts.push_back(
            FormScript{Text(record, "script", "name"), uint32_t(Whole(record, "script", "code", true, 0, 0))});
    }
}

void ManifestReader::ReadObjects(const json& list) {
    // The names are gathered before the first object is read, so a parent may stand later in the
    // list than its child.
    objects_ = Names(list, "object");
    for (const json& record : list) {
        const std::string kind = "object";
        CheckKeys(record, kind, {"name", "sprite", "parent", "depth", "persistent", "visible", "solid", "events"});
        FormObject object;
        object.name = Text(record, kind, "name");
        object.sprite = Lookup(record, kind, "sprite", sprites_, "sprite");
        object.parent = Lookup(record, kind, "parent", objects_, "parent");
        // An object without a parent has -1 here, which equals no position. The name is known to
        // be in the map, so the lookup adds nothing to it.
        if (object.parent == objects_[object.name]) Fail(record, kind, "an object cannot be its own parent");
        object.depth = Whole(record, kind, "depth", false, 0);
        object.persistent = Flag(record, kind, "persistent", false);
        object.visible = Flag(record, kind, "visible", true);
        object.solid = Flag(record, kind, "solid", false);
        const json empty = json::array();
        const json& events = record.contains("events") ? record["events"] : empty;
        if (!events.is_array()) Fail(record, kind, "\"events\" must be a list");
        std::set<std::pair<uint32_t, uint32_t>> seen;
        for (const json& e : events) {
            // An event's own line, but the object's name.
            json named = e;
            // Must be read before the next line writes the borrowed name; afterwards a "name" from
            // the manifest could not be told from it.
            const bool stray = named.is_object() && named.contains("name");
            if (named.is_object()) named["name"] = object.name;
            if (stray) Fail(named, kind, "unknown key \"name\" in an event");
            CheckKeys(named, kind, {"name", "event", "number", "code"});
            const std::string eventName = Text(named, kind, "event");
            const auto* found = std::find_if(std::begin(kEventKinds), std::end(kEventKinds),
                                             [&](const EventKind& k) { return eventName == k.name; });
            if (found == std::end(kEventKinds)) Fail(named, kind, "unknown event \"" + eventName + "\"");
            FormEvent event;
            event.type = found->type;
            event.number = uint32_t(Whole(named, kind, "number", false, 0, 0));
            event.codeIndex = uint32_t(Whole(named, kind, "code", true, 0, 0));
            // The pair of type and number identifies a handler: Alarm 0 and Alarm 1 may stand
            // together, a second Alarm 0 may not. An event without "number" counts as 0.
            if (!seen.emplace(event.type, event.number).second)
                Fail(named, kind, "event " + eventName + " " + std::to_string(event.number) + " is given twice");
            object.events.push_back(event);
        }
        game_->objects.push_back(std::move(object));
    }
}

void ManifestReader::ReadRooms(const json& list) {
    Names(list, "room");
    // Ids run on through all rooms, so none is given twice in one game. With the header's default
    // of 100000 the first instance gets 100001.
    int32_t lastId = game_->header.lastInstanceId;
    for (const json& record : list) {
        const std::string kind = "room";
        CheckKeys(record, kind, {"name", "width", "height", "speed", "colour", "background", "creationCode", "instances"});
        FormRoom room;
        room.name = Text(record, kind, "name");
        room.width = Whole(record, kind, "width", true, 0, 1);
        room.height = Whole(record, kind, "height", true, 0, 1);
        room.speed = Whole(record, kind, "speed", true, 0, 1);
        room.colour = uint32_t(Whole(record, kind, "colour", false, 0, 0));
        // -1 stands for no code and is reached by leaving the key out; writing -1 in the manifest
        // is refused.
        room.creationCode = Whole(record, kind, "creationCode", false, -1, 0);
        const int32_t background = Lookup(record, kind, "background", backgrounds_, "background");
        // -1 means the room names no background, and then its list stays empty.
        if (background >= 0) {
            FormRoomBackground b;
            b.visible = true;
            b.index = background;
            room.backgrounds.push_back(b);
        }
        const json empty = json::array();
        const json& instances = record.contains("instances") ? record["instances"] : empty;
        if (!instances.is_array()) Fail(record, kind, "\"instances\" must be a list");
        for (const json& i : instances) {
            // Same borrowing as for events: the instance's line with the room's name.
            json named = i;
            const bool stray = named.is_object() && named.contains("name");
            if (named.is_object()) named["name"] = room.name;
            if (stray) Fail(named, kind, "unknown key \"name\" in an instance");
            CheckKeys(named, kind, {"name", "object", "x", "y", "scale"});
            // Lookup would turn the missing key into -1, an instance the runner creates nothing
            // for, so the omission is reported here.
            if (!named.contains("object")) Fail(named, kind, "an instance without \"object\"");
            FormRoomInstance instance;
            instance.object = Lookup(named, kind, "object", objects_, "object");
            instance.x = Whole(named, kind, "x", true);
            instance.y = Whole(named, kind, "y", true);
            // One number scales both axes, so the proportions stay the same.
            instance.xScale = instance.yScale = Number(named, kind, "scale", 1.0f);
            instance.id = ++lastId;
            room.instances.push_back(instance);
        }
        // Taken before the room is added, so it is that room's own index; rooms run in the order
        // of the list.
        game_->header.roomOrder.push_back(int32_t(game_->rooms.size()));
        game_->rooms.push_back(std::move(room));
    }
    // The header now holds the highest id in use, and ids given out later start above it.
    game_->header.lastInstanceId = lastId;
}

// Sounds kept in memory go into their group's data in the order of their file names, whatever the
// order of the list.
void ManifestReader::ReadSounds(const json& root) {
    const json& groups = List(root, "audioGroups");
    std::map<std::string, int32_t> groupNames;
    for (const json& g : groups) {
        if (!g.is_string() || g.get<std::string>().empty())
            Fail(root, "", "\"audioGroups\" must be a list of non-empty texts");
        if (!groupNames.emplace(g.get<std::string>(), int32_t(groupNames.size())).second)
            Fail(root, "", "the audio group \"" + g.get<std::string>() + "\" is named twice");
        game_->audioGroups.push_back(g.get<std::string>());
    }
    // One list per group, so that a group's number is its index. Number 0 stays empty, since that
    // group's files go into the container itself.
    audio_->groupData.assign(game_->audioGroups.size(), {});

    struct Held {
        size_t sound;
        std::vector<uint8_t> bytes;
    };
    // At least one slot, because sounds without a group land in group 0 even when the manifest
    // names no groups.
    std::vector<std::vector<Held>> held(std::max<size_t>(1, game_->audioGroups.size()));
    const json& list = List(root, "sounds");
    Names(list, "sound");
    for (const json& record : list) {
        const std::string kind = "sound";
        CheckKeys(record, kind, {"name", "kind", "file", "volume", "group"});
        FormSound sound;
        sound.name = Text(record, kind, "name");
        sound.kind = Whole(record, kind, "kind", true);
        const std::string file = Text(record, kind, "file");
        // Without a slash the search gives npos, and adding 1 wraps it to 0, which keeps the whole
        // text: "snd/jump.wav" and "jump.wav" both give "jump.wav".
        sound.fileName = file.substr(file.find_last_of('/') + 1);
        sound.volume = Number(record, kind, "volume", 1.0f);
        // A sound without "group" gets -1 from the lookup, raised here to group 0.
        sound.group = std::max(0, Lookup(record, kind, "group", groupNames, "audio group"));
        const size_t dot = sound.fileName.find_last_of('.');
        sound.type = dot == std::string::npos ? "" : sound.fileName.substr(dot);
        std::ifstream in(PathOf(file), std::ios::binary);
        // Tested for streamed sounds too, although their bytes are not read here, so a missing
        // file is reported while packing.
        if (!in) Fail(record, kind, "cannot read " + PathOf(file));
        if (sound.kind >= 1 && sound.kind <= 100) {
            // Streamed from its own file; the older engine takes this type as music.
            sound.type = ".mp3";
            for (const GameManifestAudio::Streamed& other : audio_->streamed)
                if (other.name == sound.fileName && other.path != PathOf(file))
                    Fail(record, kind, "another file is already streamed as \"" + sound.fileName + "\"");
            audio_->streamed.push_back({sound.fileName, PathOf(file)});
        } else {
            // The sound's index is noted before the sound is appended below, so it is the position
            // it is about to take.
            held[size_t(sound.group)].push_back(
                {game_->sounds.size(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        }
        game_->sounds.push_back(std::move(sound));
    }
    for (size_t g = 0; g < held.size(); ++g) {
        // Only the file data is reordered; the sounds keep their list positions. Equal file names
        // stay in list order because the sort is stable.
        std::stable_sort(held[g].begin(), held[g].end(), [&](const Held& a, const Held& b) {
            return game_->sounds[a.sound]->fileName < game_->sounds[b.sound]->fileName;
        });
        auto& data = g == 0 ? game_->audio : audio_->groupData[g];
        for (Held& h : held[g]) {
            // Counted within the sound's own group and taken before the data is added. With
            // "b.wav" listed before "a.wav" in one group, "a.wav" gets 0 and "b.wav" 1. Streamed
            // sounds are not in `held` and keep -1.
            game_->sounds[h.sound]->audoIndex = int32_t(data.size());
            data.push_back(std::move(h.bytes));
        }
    }
}

void ManifestReader::Read(const json& root) {
    CheckKeys(root, "", {"header", "options", "sprites", "backgrounds", "fonts", "scripts", "objects", "rooms",
                         "audioGroups", "sounds"});
    ReadHeader(root);
    // Checking the names first reports a duplicate before any image has been decoded.
    sprites_ = Names(List(root, "sprites"), "sprite");
    backgrounds_ = Names(List(root, "backgrounds"), "background");
    ReadSprites(List(root, "sprites"));
    ReadBackgrounds(List(root, "backgrounds"));
    std::vector<int32_t> entries;
    std::string why;
    // Runs once, after sprites and backgrounds have both added their pieces, so they can be laid
    // out together. The callbacks must follow it, as they index `entries` by piece number.
    if (!TexturePacker_Pack(pieces_, *game_, &entries, &why)) Fail(root, "", why);
    for (const auto& bind : bindEntries_) bind(entries);
    ReadFonts(List(root, "fonts"));
    ReadScripts(List(root, "scripts"));
    ReadObjects(List(root, "objects"));
    ReadRooms(List(root, "rooms"));
    ReadSounds(root);
}

}  // namespace

// On failure `why` is set and neither `game` nor `audio` is touched; on success both are replaced
// as a whole and `why` is left alone. `audio` may be null when the caller does not want the
// streamed files and group data.
bool GameManifest_Parse(const std::string& text, const std::string& fileName, const std::string& baseDir,
                        FormWriter* game, std::string* why, GameManifestAudio* audio) {
    int line = 1;
    // A stack, because objects nest: an inner event's start is pushed and popped while its
    // object's start waits below.
    std::vector<int> starts;
    auto noteLines = [&](int, json::parse_event_t event, json& parsed) {
        // The parser has just consumed the opening brace, so the counter stands at the line that
        // holds it.
        if (event == json::parse_event_t::object_start) starts.push_back(line);
        if (event == json::parse_event_t::object_end) {
            // The object is complete at this point, so the line key also replaces an equal key the
            // manifest may have held.
            parsed[kLineKey] = starts.back();
            starts.pop_back();
        }
        // Returning false would make the parser drop the value.
        return true;
    };
    json root;
    try {
        root = json::parse(LineCountingIterator{text.data(), &line}, LineCountingIterator{text.data() + text.size(), &line},
                           noteLines);
    } catch (const json::parse_error& e) {
        *why = fileName + ": not JSON: " + e.what();
        return false;
    }
    FormWriter built;
    GameManifestAudio builtAudio;
    try {
        // The reader is a temporary that lasts to the end of this statement, so the callbacks
        // holding its address run and are finished within its life.
        ManifestReader(fileName, baseDir, &built, &builtAudio).Read(root);
    } catch (const Failure& f) {
        *why = f.text;
        return false;
    }
    *game = std::move(built);
    if (audio) *audio = std::move(builtAudio);
    return true;
}

bool GameManifest_Load(const std::string& path, FormWriter* game, std::string* why, GameManifestAudio* audio) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    // An empty file leaves the text empty, which the parser then reports as not JSON.
    text << in.rdbuf();
    const size_t slash = path.find_last_of('/');
    // The folder part becomes the base for the manifest's files: "games/x/game.json" gives
    // "games/x". With no slash the base is empty and files are taken from the working directory.
    // The path itself serves as the file name in messages.
    return GameManifest_Parse(text.str(), path, slash == std::string::npos ? "" : path.substr(0, slash), game, why,
                              audio);
}
