#include "auto/ibus/client_text.h"

namespace nimbra::auto_ibus {

namespace {

struct GFree {
    void operator()(void* memory) const noexcept { g_free(memory); }
};

static_assert(sizeof(gunichar) == sizeof(char32_t));

} // namespace

SurroundingText surrounding_text(IBusEngine* engine) {
    IBusText* told = nullptr;
    SurroundingText surrounding;
    ibus_engine_get_surrounding_text(engine, &told, &surrounding.cursor, &surrounding.anchor);
    // libibus gives a reference of its own with the text, whatever its header says: kept, every
    // text a client ever offered would stay in memory.
    surrounding.text.reset(told);
    return surrounding;
}

std::u32string characters_between(const gchar* start, const gchar* end) {
    glong taken = 0;
    const std::unique_ptr<gunichar, GFree> characters(
        g_utf8_to_ucs4_fast(start, static_cast<glong>(end - start), &taken));
    return std::u32string(reinterpret_cast<const char32_t*>(characters.get()),
                          static_cast<std::size_t>(taken));
}

void commit_characters(IBusEngine* engine, std::u32string_view text) {
    if (text.empty()) {
        return;
    }
    const std::unique_ptr<gchar, GFree> utf8(
        g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text.data()),
                       static_cast<glong>(text.size()), nullptr, nullptr, nullptr));
    if (utf8 && *utf8 != '\0') {
        // The engine takes the new, floating text over.
        ibus_engine_commit_text(engine, ibus_text_new_from_string(utf8.get()));
    }
}

} // namespace nimbra::auto_ibus
