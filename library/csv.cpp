// library/csv.cpp: cutting a text into lines and comma-separated fields and loading them into a ds_grid.
#include "library/csv.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_tables.h"
#include "library/save_area.h"

// Turns CSV text into a ds_grid of strings in stages: CSV_Load fetches the bytes, CSV_GridFromText
// cuts them into lines here, sizes the grid from the first line and fills it row by row.
// CSV_CountFields and CSV_SplitFields follow the same quoting rules, so a change to one must be
// made in the other. A line ends at CR, LF or the pair CR LF, and blank lines stay as rows:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Text_SplitLines(const char* text, size_t length) {
    std::vector<std::string> lines;
    if (!text) return lines;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text + start, i - start);
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < length) lines.emplace_back(text + start, length - start);
    return lines;
}

int32_t CSV_CountFields(const std::string& line) {
    bool inQuotes = false, afterComma = false;
    int32_t count = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',' && !inQuotes) {
            ++count;
            afterComma = true;
            continue;
        }
        if (c == '"') {
            // A quote closes a field only at the end of the line or before a comma; one inside the
            // text leaves the quoted state alone.
            const bool closes = i + 1 == line.size() || line[i + 1] == ',';
            if (inQuotes && closes) inQuotes = false;
            else if (!inQuotes && (i == 0 || afterComma)) inQuotes = true;
        }
        afterComma = false;
    }
    return count;
}

std::vector<std::string> CSV_SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool inQuotes = false, afterComma = false, pendingQuote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',' && !inQuotes) {
            fields.push_back(field);
            field.clear();
            afterComma = true;
            continue;
        }
        if (c == '"') {
            const bool closes = i + 1 == line.size() || line[i + 1] == ',';
            if (inQuotes && closes) {
                inQuotes = false;
            } else if (i == 0 || afterComma) {
                inQuotes = true;
            } else if (!pendingQuote) {
                // Inner quotes are counted in pairs: the first is held back and the second writes
                // one, so "say ""hi""" becomes say "hi".
                pendingQuote = true;
            } else {
                field += '"';
                pendingQuote = false;
            }
        } else {
            field += c;
        }
        afterComma = false;
    }
    // The last field has no comma after it, so it is added here; an empty line thus gives one
    // empty field.
    fields.push_back(field);
    return fields;
}

int32_t CSV_GridFromText(const char* text, size_t length) {
    const std::vector<std::string> lines = Text_SplitLines(text, length);
    if (lines.empty()) return -1;
    const int32_t width = CSV_CountFields(lines[0]);
    const int32_t id = DsGrid_Create(width, int32_t(lines.size()));
    CDS_Grid* grid = DsGrids.Get(id);
    if (!grid) return -1;
    RValue cell;
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::vector<std::string> fields = CSV_SplitFields(lines[row]);
        // Fields beyond the first line's width are dropped, and a shorter line leaves its
        // remaining cells as DsGrid_Create made them.
        for (size_t column = 0; column < fields.size() && int32_t(column) < width; ++column) {
            RValue_InitString(&cell, fields[column].c_str());
            grid->SetCell(int32_t(column), int32_t(row), &cell);
            RValue_FreeIfNeeded(&cell);
        }
    }
    return id;
}

int32_t CSV_Load(const char* name) {
    if (!name) return -1;
    size_t size = 0;
    uint8_t* bytes = nullptr;
    // The save area wins: the bundle is tried only when the save area has no file of that name.
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) return -1;
    const int32_t id = CSV_GridFromText(reinterpret_cast<const char*>(bytes), size);
    // The lines were copied into strings, so the file block can go once the grid is built.
    MemoryManager_Free(bytes);
    return id;
}
