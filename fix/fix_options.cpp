#include "fix/fix_options.h"

#include "keyboard/layout_names.h"
#include "press/keys.h"
#include "report/report.h"

#include <algorithm>
#include <string_view>

namespace nimbra::fix {

namespace {

// Key names that X11 knows (see keys.h), and that wtype takes as they are.
bool valid_keys(std::string_view keys) {
    const bool allowed = std::all_of(keys.begin(), keys.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '+';
    });
    return allowed && press::keysyms(keys).has_value();
}

} // namespace

Options parse(const std::vector<std::string>& args) {
    Options options;
    std::size_t i = 0;
    if (i < args.size() && (args[i] == "layout" || args[i] == "explain")) {
        options.command = args[i] == "layout" ? Command::layout : Command::explain;
        ++i;
    }
    auto value_of = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size()) {
            throw UsageError("option " + option + " needs a value");
        }
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            return {.command = Command::help};
        }
        if (arg == "--version") {
            return {.command = Command::version};
        }
        if ((arg == "-l" || arg == "--lang") && options.command == Command::explain) {
            options.lang = value_of(arg);
            if (options.lang != "ua" && options.lang != "rus" && options.lang != "eng") {
                throw UsageError("unknown language " + report::quoted(options.lang) +
                                 " (use ua, rus or eng)");
            }
        } else if (arg == "--line" || arg == "--word" || arg == "--clipboard") {
            const Scope scope = arg == "--line"   ? Scope::line
                                : arg == "--word" ? Scope::word
                                                  : Scope::clipboard;
            if (options.scope != Scope::automatic && options.scope != scope) {
                throw UsageError("--line, --word and --clipboard cannot go together");
            }
            options.scope = scope;
        } else if (arg == "--whole" && options.command == Command::layout) {
            options.whole = true;
        } else if (arg == "--keep-layout" && options.command == Command::layout) {
            options.keep_layout = true;
        } else if (arg == "--layouts" && options.command == Command::layout) {
            options.layouts = value_of(arg);
            try {
                keyboard::parse_layout_list(options.layouts);
            } catch (const keyboard::LayoutError& e) {
                throw UsageError(e.what());
            }
        } else if (arg == "--keys") {
            options.keys = value_of(arg);
            if (!valid_keys(options.keys)) {
                throw UsageError("--keys takes key names joined by '+', such as ctrl+v");
            }
        } else if (arg.starts_with("-")) {
            throw UsageError("unknown option " + report::quoted(arg));
        } else {
            throw UsageError("unexpected argument " + report::quoted(arg));
        }
    }
    return options;
}

std::string help_text() {
    return R"help(Usage: nimbra-fix [layout] [--whole] [--keep-layout] [--layouts LIST]
                  [--line | --word | --clipboard] [--keys KEYS]
       nimbra-fix explain [--lang ua|rus|eng] [--line | --word | --clipboard] [--keys KEYS]
       nimbra-fix --help | --version

Repairs text where it was typed: bind it to a keyboard shortcut and press it.
With text selected, the selection is converted and pasted over it. With nothing
selected, the line before the cursor is repaired word by word: nimbra-fix selects it
itself, and only the words typed in the wrong layout change; when none does, the
last word is converted. The clipboard gets back what it held. Pressed again right
after, with nothing selected, it selects what it pasted and puts the original back.

layout               the default: repair the keyboard layout word by word. Only the
                     words typed in the wrong layout change, each the way its letters
                     call for ("Привіт, як справи? Lj,hbq ltym/" -> "Привіт, як
                     справи? Добрий день."), between the keyboard layouts of the X
                     server's keymap, else of /etc/default/keyboard, else us,ua, with
                     Debian's hunspell dictionary of each (hunspell-en-us, hunspell-uk,
                     hunspell-ru, hunspell-be). When no word of a selection needs
                     repair, or a dictionary is missing, the whole selection is
                     converted as --whole does, between the first Latin layout and the
                     first other one.
  --layouts LIST     the layouts by their XKB names: us,ru or us,ua,ru or us,ua(legacy)
  --whole            convert the whole text: with more Latin letters (A-Z, a-z) than
                     Cyrillic ones (U+0400-U+04FF) it was typed on the English layout
                     and becomes Ukrainian ("ghbdsn" -> "привіт"); with more Cyrillic
                     letters it becomes English ("руддщ" -> "hello"). Digits, signs
                     and emoji do not count; a tie, or a text without letters,
                     changes nothing.
  --keep-layout      leave the keyboard's layout as it is; without it, after a repair
                     the keyboard is locked to the layout the result is typed in
                     (Ukrainian after a repair into Ukrainian, US after one into
                     English; on X11)
explain              replace every run of ")" by a bracketed phrase saying what it means
  -l, --lang LANG    language of the phrases: ua (the default), rus or eng

  --line             repair the line before the cursor, whatever is selected
  --word             repair only the last word before the cursor: the text after the
                     last space, the keys of signs that are letters on the other
                     layout included
  --clipboard        convert the clipboard's text and paste it at the cursor
  --keys KEYS        the keys that paste, sent to the focused window (default
                     shift+Insert; ctrl+v for programs without Shift+Insert)
  -h, --help         show this help
  --version          show the version

In a terminal (xterm, GNOME Terminal, Konsole, Xfce Terminal, kitty, Alacritty,
foot, urxvt) a paste lands at the cursor, not over the selection: the result becomes
the primary selection, for Shift+Insert or a middle click, and the clipboard stays as
it was; a press with nothing selected (or with --line or --word) is refused. On Wayland it uses wl-paste, wl-copy and wtype; where
the desktop does not let programs type, the result stays in the clipboard to be
pasted by hand, and nimbra-fix says so.

Exit status: 0 when the text was replaced or needs no change; 1 when nothing was
changed: there is no text, another nimbra-fix is at work, a selection's owner does
not answer, the text before the cursor is not what was pasted, a tool is missing
or fails; 2 for a wrong command line; 3 when the result was not pasted (in a
terminal, where typing is refused, or when no window took the paste).
)help";
}

} // namespace nimbra::fix
