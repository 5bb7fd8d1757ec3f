// tools/packer/form_room.h: the records of a ROOM entry: settings, legacy backgrounds and views, placed instances, tiles, layers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FormRoomBackground {  // 40 bytes
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool tileHorizontal = true;
    bool tileVertical = true;
    int32_t speedX = 0, speedY = 0;
    bool stretch = false;
};

struct FormRoomView {  // 56 bytes; the angle is not stored
    bool visible = false;
    int32_t x = 0, y = 0, width = 640, height = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t borderH = 32, borderV = 32;
    int32_t speedH = -1, speedV = -1;
    int32_t followObject = -1;
};

struct FormRoomInstance {  // 40 bytes
    int32_t x = 0, y = 0;
    int32_t object = 0;  // -1: the runner creates nothing for it
    int32_t id = 0;
    int32_t creationCode = -1;  // code index, -1 none
    float xScale = 1.0f, yScale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // alpha in the top byte, then red, green, blue
    float angle = 0.0f;
    int32_t preCreationCode = -1;
};

// A legacy room tile, and the tile record of an assets layer (same 48 bytes).
struct FormRoomTile {
    int32_t x = 0, y = 0;
    int32_t background = 0;  // a sprite index in an assets layer
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 0;
    int32_t id = 0;
    float xScale = 1.0f, yScale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // alpha in the top byte
};

struct FormLayerSprite {
    std::optional<std::string> name;  // none: offset 0
    int32_t sprite = 0;
    int32_t x = 0, y = 0;
    float xScale = 1.0f, yScale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float imageIndex = 0.0f;
    float angle = 0.0f;
};

// Layer types of the record; any other type is written with no type-specific part.
constexpr int32_t kFormLayerBackground = 1;
constexpr int32_t kFormLayerInstances = 2;
constexpr int32_t kFormLayerAssets = 3;
constexpr int32_t kFormLayerTiles = 4;

// One layer record; only the part of its type is written.
struct FormLayer {
    std::optional<std::string> name;  // none: offset 0
    int32_t id = 0;
    int32_t type = kFormLayerInstances;
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f;
    float speedX = 0.0f, speedY = 0.0f;
    bool visible = true;
    struct {
        bool visible = true;
        bool foreground = false;
        int32_t sprite = -1;
        bool tileHorizontal = false, tileVertical = false;
        bool stretch = false;
        uint32_t colour = 0xFFFFFFFF;  // alpha in the top byte
        float imageIndex = 0.0f;
        float imageSpeed = 1.0f;
        int32_t speedType = 0;
    } background;
    std::vector<int32_t> instanceIds;                    // instances layer
    std::optional<std::vector<FormRoomTile>> tiles;      // assets layer; none: offset 0
    std::optional<std::vector<FormLayerSprite>> sprites; // assets layer; none: offset 0
    int32_t tileSet = -1;                                // tiles layer
    int32_t cellsWide = 0, cellsHigh = 0;
    std::vector<uint32_t> cells;                         // cellsWide x cellsHigh, row by row
};

// One ROOM entry. The physics words are written for every data version; the runner reads them from
// data version 6 on. The layer list is written when the format number is 2 or more.
struct FormRoom {
    std::string name;
    std::optional<std::string> caption;  // none: offset 0
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t creationCode = -1;  // code index, -1 none
    bool viewsEnabled = false;
    bool clearWithWindowColour = false;
    bool keepDisplayBuffer = false;  // flags bit 2
    int16_t formatNumber = 0;        // the flags word's upper half
    std::vector<FormRoomBackground> backgrounds;  // the runner reads at most eight
    std::vector<FormRoomView> views;
    std::vector<FormRoomInstance> instances;
    std::vector<FormRoomTile> tiles;
    bool physicsWorld = false;
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
    std::vector<FormLayer> layers;
};
