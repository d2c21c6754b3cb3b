#include "conversion/varnolite_lookup.h"

#include "conversion/varnolite_convertor.h"

namespace nimbra::varnolite_convertor {

namespace {

constexpr Lookup to_ukrainian{varnolite_rules::logic};
constexpr Lookup to_english{varnolite_rules::logic_eng};
static_assert(to_ukrainian.far_keys() <= 1 && to_english.far_keys() <= 1,
              "the lookup keeps a single key outside the dense range");
static_assert(to_ukrainian(U'g') == U'\u043F' && to_english(U'\u2116') == U'#');
static_assert(to_ukrainian.ascii_keys_only() && to_english.never_grows(),
              "the UTF-8 walk has a short way for both directions");

} // namespace

const Lookup* lookup_for(std::string_view mode) noexcept {
    if (mode == english_to_ukrainian) {
        return &to_ukrainian;
    }
    if (mode == ukrainian_to_english) {
        return &to_english;
    }
    return nullptr;
}

} // namespace nimbra::varnolite_convertor
