// tools/packer/chunk_lang.cpp: the languages chunk: the keys, then per language its name, region and texts.
#include <cassert>

#include "tools/packer/chunk_writers.h"

void Chunk_WriteLANG(const FormWriter& game, CFormBuffer& out) {
    const FormLanguages& l = game.languages;
    out.Put32(l.firstWord);
    out.Put32(uint32_t(l.languages.size()));
    out.Put32(uint32_t(l.keys.size()));
    for (const std::string& key : l.keys) out.PutText(key);
    for (const FormLanguage& language : l.languages) {
        // The reader takes exactly one text per key from each record.
        assert(language.texts.size() == l.keys.size());
        out.PutText(language.name);
        out.PutText(language.region);
        for (const std::string& text : language.texts) out.PutText(text);
    }
}
