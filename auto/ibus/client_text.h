#ifndef NIMBRA_AUTO_IBUS_CLIENT_TEXT_H
#define NIMBRA_AUTO_IBUS_CLIENT_TEXT_H

// The client's text as libibus hands it to the engine, and text committed back to it: the one
// place that knows libibus's rules for whose reference is whose.

#include <ibus.h>
#include <memory>
#include <string>
#include <string_view>

namespace nimbra::auto_ibus {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// What the client last told of its text around the cursor; no text where it tells none.
struct SurroundingText {
    std::unique_ptr<IBusText, ObjectUnref> text;
    guint cursor = 0;
    guint anchor = 0;
};

SurroundingText surrounding_text(IBusEngine* engine);

// The characters of the UTF-8 text from `start` to `end`, converted without a copy of the rest.
std::u32string characters_between(const gchar* start, const gchar* end);

// Commits the text at the cursor (nothing for an empty one).
void commit_characters(IBusEngine* engine, std::u32string_view text);

} // namespace nimbra::auto_ibus

#endif
