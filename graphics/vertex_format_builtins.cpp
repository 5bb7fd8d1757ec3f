// graphics/vertex_format_builtins.cpp: the vertex_format_* built-ins that let scripts build, end and
// delete their own vertex formats.
#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "graphics/vertex_format.h"

namespace {

// Every refusal is a non-fatal report and leaves the builder as it was.
void Report(const char* message) { Error_BuildReport(message, 0); }

// The fixed-element built-ins, one row each; both spellings of a name share a row and its messages.
struct AddRow {
    // Handed to the builder unchecked, so a row has to hold a type of 1 to 6 and a usage of 1 to
    // 14.
    int32_t type, usage;
    const char* tooMany;
    const char* notStarted;
};
// Elements pack in the order a script adds them: position, colour and textcoord land at offsets 0,
// 8 and 12 and give a stride of 20 bytes.
constexpr AddRow kAddRows[] = {
    {kVertexElementFloat2, kVertexUsagePosition, "vertex_format_add_position(): Too many elements",
     "vertex_format_add_position(): haven't started a new format."},
    {kVertexElementFloat3, kVertexUsagePosition, "vertex_format_add_position_3d(): Too many elements",
     "vertex_format_add_position_3d(): haven't started a new format."},
    {kVertexElementColour, kVertexUsageColour, "vertex_format_add_colour(): Too many elements",
     "vertex_format_add_colour(): haven't started a new format."},
    {kVertexElementFloat3, kVertexUsageNormal, "vertex_format_add_normal(): Too many elements",
     "vertex_format_add_normal(): haven't started a new format."},
    {kVertexElementFloat2, kVertexUsageTexCoord, "vertex_format_add_textcoord(): Too many elements",
     "vertex_format_add_textcoord(): haven't started a new format."},
};
// Each enumerator is the index of its row in kAddRows. Nothing checks the match, so a row added or
// moved there needs the same change here.
enum AddKind { kAddPosition, kAddPosition3d, kAddColour, kAddNormal, kAddTexCoord };

// The builder tests for a missing format before a full one. Its next bit is 0 both after 32
// elements and when no format is open, so the reverse order would report too many elements to a
// script that never began.
void AddReporting(int32_t type, int32_t usage, const char* tooMany, const char* notStarted) {
    switch (VertexFormat_AddToBuilder(type, usage)) {
        case VertexFormatAdd::Added: break;
        case VertexFormatAdd::NotStarted: Report(notStarted); break;
        case VertexFormatAdd::TooMany: Report(tooMany); break;
    }
}

void F_VertexFormatBegin(RValue* result, CInstance*, CInstance*, int argc, RValue*) {
    // Set before the checks, so a refusal and a success both return -1; the id only comes from
    // vertex_format_end.
    RValue_SetReal(result, -1);
    if (argc != 0) {
        Report("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin()) Report("vertex_format_begin(): Can't start a new format, still creating another one.");
}

// One instantiation per kind, because the built-in signature carries nothing that could tell which
// row to use.
template <AddKind Kind>
void F_VertexFormatAdd(RValue*, CInstance*, CInstance*, int, RValue*) {
    const AddRow& row = kAddRows[Kind];
    AddReporting(row.type, row.usage, row.tooMany, row.notStarted);
}

void F_VertexFormatAddCustom(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const int32_t type = Argument_GetInt32(args, 0);
    const int32_t usage = Argument_GetInt32(args, 1);
    // The builder itself takes any number. A type of 7 would fall to the size 0 row, using up an
    // element bit without adding to the stride.
    if (type < kVertexElementFloat1 || type > kVertexElementUbyte4) {
        Report("vertex_format_add_custom(): illegal types");
        return;
    }
    // An unknown usage would otherwise be declared to the device as a position.
    if (usage < kVertexUsagePosition || usage > kVertexUsageSample) {
        Report("vertex_format_add_custom(): illegal usage");
        return;
    }
    // Held to the same builder checks as the fixed elements, so nothing lands in a missing format.
    AddReporting(type, usage, "vertex_format_add_custom(): Too many elements",
                 "vertex_format_add_custom(): haven't started a new format.");
}

void F_VertexFormatEnd(RValue* result, CInstance*, CInstance*, int, RValue*) {
    const int32_t id = VertexFormat_End();
    // Ids start at 16777216 (0x1000000) and count up, so a negative value means that no format was
    // open. A failed device declaration is not seen here: the format stays registered and its id
    // is still returned.
    if (id < 0) {
        Report("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    RValue_SetReal(result, id);
}

// A format still being built is in no table yet, so it cannot be deleted here. An unknown id still
// flushes the batch.
void F_VertexFormatDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    VertexFormat_Delete(int32_t(Argument_GetUInt32(args, 0)));
}

// Both spellings point to the same instantiation, so an error in vertex_format_add_color names
// vertex_format_add_colour.
constexpr BuiltinRow kVertexFormatBuiltins[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0, 0, When::Always},
    {"vertex_format_add_position", F_VertexFormatAdd<kAddPosition>, 0, 0, When::Always},
    {"vertex_format_add_position_3d", F_VertexFormatAdd<kAddPosition3d>, 0, 0, When::Always},
    {"vertex_format_add_colour", F_VertexFormatAdd<kAddColour>, 0, 0, When::Always},
    {"vertex_format_add_color", F_VertexFormatAdd<kAddColour>, 0, 0, When::Always},
    {"vertex_format_add_normal", F_VertexFormatAdd<kAddNormal>, 0, 0, When::Always},
    {"vertex_format_add_textcoord", F_VertexFormatAdd<kAddTexCoord>, 0, 0, When::Always},
    {"vertex_format_add_texcoord", F_VertexFormatAdd<kAddTexCoord>, 0, 0, When::Always},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2, 0, When::Always},
    {"vertex_format_end", F_VertexFormatEnd, 0, 0, When::Always},
    {"vertex_format_delete", F_VertexFormatDelete, 1, 0, When::Always},
};

}  // namespace

void RegisterVertexFormatFunctions() { Builtin_RegisterTable(kVertexFormatBuiltins); }
