// graphics/model_builtins.cpp: the d3d_model_* built-ins.
#include <cstring>
#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "graphics/model3d.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/save_area.h"

namespace {

// Turns script calls into recorded commands on a model, and moves whole models to and from files
// and buffers. The shape and vertex names share two templates, which pack the arguments after the
// model index into the ten 4-byte values of a ModelCommand and pass it to Model3D_Add. Nothing is
// drawn while recording; F_ModelDraw replays the list later. The table at the end ties script
// names to handlers, and Model3D_RegisterBuiltins hands it to the registry.
uint32_t FloatBits(float f) {
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, where a
    // cast would give 1 and lose any fraction.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Command `type` on model args[0]: the remaining arguments in order, those in `integers` (a bit per
// argument position after the model) read as integers, the rest as floats.
template <int Type, int Count, uint32_t Integers = 0>
void F_ModelCommand(RValue*, CInstance*, CInstance*, int, RValue* a) {
    // A new command starts with all ten values zero, so the slots past Count stay 0. Count must
    // not exceed 10, the size of the array.
    ModelCommand c;
    c.type = Type;
    // Value i comes from argument i + 1, since argument 0 is the model. For
    // d3d_model_vertex_colour, Count is 5 and Integers is 1 << 3 = 8, so value 3 (argument 4) is
    // read as an integer and values 0, 1, 2 and 4 are stored as float bits.
    for (int i = 0; i < Count; ++i)
        c.values[i] = (Integers >> i) & 1 ? uint32_t(Argument_GetInt32(a, i + 1)) : FloatBits(Argument_GetFloat(a, i + 1));
    Model3D_Add(Argument_GetInt32(a, 0), c);
}

// A cylinder's and cone's closed flag is a truth value.
template <int Type>
void F_ModelRound(RValue*, CInstance*, CInstance*, int, RValue* a) {
    ModelCommand c;
    c.type = Type;
    for (int i = 0; i < 8; ++i) c.values[i] = FloatBits(Argument_GetFloat(a, i + 1));
    // The flag is stored as the integer 1 or 0, not as float bits, so code that reads values[8]
    // must treat it as an integer. This conversion is why cylinders and cones don't use
    // F_ModelCommand.
    c.values[8] = Argument_GetBool(a, 9) ? 1 : 0;
    c.values[9] = uint32_t(Argument_GetInt32(a, 10));
    Model3D_Add(Argument_GetInt32(a, 0), c);
}

void F_ModelCreate(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, Model3D_Create()); }
void F_ModelDestroy(RValue*, CInstance*, CInstance*, int, RValue* a) { Model3D_Destroy(Argument_GetInt32(a, 0)); }
void F_ModelClear(RValue*, CInstance*, CInstance*, int, RValue* a) { Model3D_Clear(Argument_GetInt32(a, 0)); }

void F_ModelLoad(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    const int32_t model = Argument_GetInt32(a, 0);
    const char* name = Argument_GetString(a, 1);
    // The result is set to 0 before the early returns, so a missing name or file reports failure
    // without further work.
    RValue_AssignReal(r, 0);
    if (!name) return;
    size_t size = 0;
    uint8_t* text = nullptr;
    // The save area is tried first, so a file saved by the game hides a bundled file of the same
    // name.
    if (LoadSave_SaveFileExists(name)) text = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) text = LoadSave_ReadBundleFile(name, &size);
    if (!text) {
        OutputConsole->Output("d3d_model_load - unable to find file %s\n", name);
        return;
    }
    // The script's result of 1 means that the file was read; it does not depend on whether the
    // text parsed as a model.
    Model3D_FromText(model, text, size);
    // The text belongs to this function once read and is released after parsing has finished with
    // it.
    MemoryManager_Free(text);
    RValue_AssignReal(r, 1);
}

void F_ModelSave(RValue*, CInstance*, CInstance*, int, RValue* a) {
    const Model3D* model = Model3D_Get(Argument_GetInt32(a, 0));
    const char* name = Argument_GetString(a, 1);
    if (!model || !name) return;
    const std::string text = Model3D_ToText(model, true);
    LoadSave_WriteFile(name, text.data(), text.size());
}

void F_ModelLoadBuffer(RValue*, CInstance*, CInstance*, int, RValue* a) {
    OutputConsole->Output("Calling d3d_model_load_buffer");
    const int32_t model = Argument_GetInt32(a, 0);
    IBuffer* buffer = Buffer_Get(Argument_GetInt32(a, 1));
    // A missing buffer still empties the model, just as a load clears it before parsing.
    if (!buffer) {
        Model3D_Clear(model);
        return;
    }
    // A negative used size is raised to 0 before the cast, because -1 as a size_t would be an
    // enormous length.
    Model3D_FromText(model, buffer->data, size_t(buffer->usedSize > 0 ? buffer->usedSize : 0));
}

void F_ModelSaveBuffer(RValue*, CInstance*, CInstance*, int, RValue* a) {
    const Model3D* model = Model3D_Get(Argument_GetInt32(a, 0));
    IBuffer* buffer = Buffer_Get(Argument_GetInt32(a, 1));
    if (!model || !buffer) return;
    // One NUL-terminated string item per line.
    const std::string text = Model3D_ToText(model, false);
    size_t start = 0;
    while (start < text.size()) {
        // Every line, the last included, must end in a newline: without one, find returns npos,
        // end wraps to 0 and the loop starts over. For "100\n2\n" the items are "100\n" (start 0,
        // end 4) and "2\n" (start 4, end 6), so each keeps its newline.
        const size_t end = text.find('\n', start) + 1;
        buffer->WriteString(text.substr(start, end - start).c_str());
        start = end;
    }
    // Leaves the buffer at its beginning, so that the next read starts at the first item.
    buffer->Seek(buffer_seek_start, 0);
}

void F_ModelDraw(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Model3D_Draw(Argument_GetInt32(a, 0), Argument_GetFloat(a, 1), Argument_GetFloat(a, 2), Argument_GetFloat(a, 3),
                 Argument_GetPointer(a, 4));
}

// Bits for integer positions: a colour after 3, 5, 6 or 8 float values.
constexpr uint32_t kAt(int i) { return 1u << i; }

// The first number in a row is the argument count: the command's values plus one for the model, so
// 10 values give 11. It has to change together with the template's Count. Both spellings of colour
// share one handler. The ellipsoid's kAt(8) marks its step count, not a colour.
constexpr BuiltinRow kModelBuiltins[] = {
    {"d3d_model_create", F_ModelCreate, 0, 1, When::NotVersion2},
    {"d3d_model_destroy", F_ModelDestroy, 1, 1, When::NotVersion2},
    {"d3d_model_clear", F_ModelClear, 1, 1, When::NotVersion2},
    {"d3d_model_load", F_ModelLoad, 2, 1, When::NotVersion2},
    {"d3d_model_save", F_ModelSave, 2, 1, When::NotVersion2},
    {"d3d_model_load_buffer", F_ModelLoadBuffer, 2, 1, When::NotVersion2},
    {"d3d_model_save_buffer", F_ModelSaveBuffer, 2, 1, When::NotVersion2},
    {"d3d_model_draw", F_ModelDraw, 5, 1, When::NotVersion2},
    {"d3d_model_primitive_begin", F_ModelCommand<kModelBegin, 1>, 2, 1, When::NotVersion2},
    {"d3d_model_primitive_end", F_ModelCommand<kModelEnd, 0>, 1, 1, When::NotVersion2},
    {"d3d_model_vertex", F_ModelCommand<kModelVertex, 3>, 4, 1, When::NotVersion2},
    {"d3d_model_vertex_color", F_ModelCommand<kModelVertexColour, 5, kAt(3)>, 6, 1, When::NotVersion2},
    {"d3d_model_vertex_colour", F_ModelCommand<kModelVertexColour, 5, kAt(3)>, 6, 1, When::NotVersion2},
    {"d3d_model_vertex_texture", F_ModelCommand<kModelVertexTexture, 5>, 6, 1, When::NotVersion2},
    {"d3d_model_vertex_texture_color", F_ModelCommand<kModelVertexTextureColour, 7, kAt(5)>, 8, 1, When::NotVersion2},
    {"d3d_model_vertex_texture_colour", F_ModelCommand<kModelVertexTextureColour, 7, kAt(5)>, 8, 1, When::NotVersion2},
    {"d3d_model_vertex_normal", F_ModelCommand<kModelVertexNormal, 6>, 7, 1, When::NotVersion2},
    {"d3d_model_vertex_normal_color", F_ModelCommand<kModelVertexNormalColour, 8, kAt(6)>, 9, 1, When::NotVersion2},
    {"d3d_model_vertex_normal_colour", F_ModelCommand<kModelVertexNormalColour, 8, kAt(6)>, 9, 1, When::NotVersion2},
    {"d3d_model_vertex_normal_texture", F_ModelCommand<kModelVertexNormalTexture, 8>, 9, 1, When::NotVersion2},
    {"d3d_model_vertex_normal_texture_color", F_ModelCommand<kModelVertexNormalTextureColour, 10, kAt(8)>, 11, 1,
     When::NotVersion2},
    {"d3d_model_vertex_normal_texture_colour", F_ModelCommand<kModelVertexNormalTextureColour, 10, kAt(8)>, 11, 1,
     When::NotVersion2},
    {"d3d_model_block", F_ModelCommand<kModelBlock, 8>, 9, 1, When::NotVersion2},
    {"d3d_model_cylinder", F_ModelRound<kModelCylinder>, 11, 1, When::NotVersion2},
    {"d3d_model_cone", F_ModelRound<kModelCone>, 11, 1, When::NotVersion2},
    {"d3d_model_ellipsoid", F_ModelCommand<kModelEllipsoid, 9, kAt(8)>, 10, 1, When::NotVersion2},
    {"d3d_model_wall", F_ModelCommand<kModelWall, 8>, 9, 1, When::NotVersion2},
    {"d3d_model_floor", F_ModelCommand<kModelFloor, 8>, 9, 1, When::NotVersion2},
};

}  // namespace

void Model3D_RegisterBuiltins() { Builtin_RegisterTable(kModelBuiltins); }
