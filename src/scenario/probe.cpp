/*
 * Resolves a script's probe name to a hook call counter ("hooks.NAME"), one of the kWindowItems
 * read through the ScenarioHost, or an instrument field found by FindField, with an index for
 * arrays. ParseValue checks a script token against the resolved probe's kind and range. ReadProbe
 * and WriteProbe then go through hookCalls, the window item's reader or the field accessors, and
 * FormatValue turns a value back into message text. Escaped and Excerpt keep any token printable
 * on one line for error messages.
 */
#include "scenario/probe.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/sequence.h"
#include "core/state.h"
#include "fly/inverse.h"
#include "screens/screens.h"

namespace {

constexpr int64_t kCountMax = std::numeric_limits<int64_t>::max();

Value Number(int64_t n) { return Value{ValueKind::Number, n, {}}; }
Value Text(ValueKind kind, std::string text) { return Value{kind, 0, std::move(text)}; }
Value OnOff(bool on) { return Text(ValueKind::Switch, on ? "on" : "off"); }

// The return after the switch covers a power value outside the three cases.
const char* PowerName() {
    switch (seq.power) {
    case Power::Off: return "off";
    case Power::Splash: return "splash";
    case Power::Running: return "running";
    }
    return "off";
}

// As messages list alternatives: "off|splash|running" -> "off, splash or running".
std::string Alternatives(const char* words) {
    // Each bar becomes ", " unless no bar follows it, which makes it " or "; "on|off" gives "on or
    // off".
    std::string s;
    for (const char* c = words; *c != '\0'; ++c) {
        if (*c != '|')
            s += *c;
        else
            s += std::strchr(c + 1, '|') ? ", " : " or ";
    }
    return s;
}

// Wrapping both sides in bars matches whole words only, so "of" is not found in "|on|off|". A word
// holding a bar is refused, so "on|off" cannot match two entries at once.
bool IsOneOf(const std::string& word, const char* words) {
    const std::string all = std::string("|") + words + "|";
    return word.find('|') == std::string::npos && all.find("|" + word + "|") != std::string::npos;
}

}  // namespace

// Word lists apply only to Word and Switch items, and the max column bounds Number items; the
// counters take kCountMax.
const WindowItem kWindowItems[] = {
    {"power", ValueKind::Word, "off|splash|running", 0,
     [](const ScenarioHost&) { return Text(ValueKind::Word, PowerName()); }},
    {"lamp", ValueKind::Word, "bright|dark", 0,
     [](const ScenarioHost& h) {
         return Text(ValueKind::Word, h.LampBright() ? "bright" : "dark");
     }},
    {"commLines", ValueKind::Number, nullptr, kCountMax,
     [](const ScenarioHost& h) { return Number(static_cast<int64_t>(h.CommLines())); }},
    {"asiSlider", ValueKind::Number, nullptr, kSliderMax,
     [](const ScenarioHost& h) { return Number(h.SliderPosition(Slider::Asi)); }},
    {"altSlider", ValueKind::Number, nullptr, kSliderMax,
     [](const ScenarioHost& h) { return Number(h.SliderPosition(Slider::Alt)); }},
    {"asiLabel", ValueKind::Text, nullptr, 0,
     [](const ScenarioHost& h) { return Text(ValueKind::Text, h.SliderLabel(Slider::Asi)); }},
    {"altLabel", ValueKind::Text, nullptr, 0,
     [](const ScenarioHost& h) { return Text(ValueKind::Text, h.SliderLabel(Slider::Alt)); }},
    {"calibrate", ValueKind::Switch, "on|off", 0,
     [](const ScenarioHost& h) { return OnOff(h.BoxTicked(Box::Calibrate)); }},
    {"keyFast", ValueKind::Switch, "on|off", 0,
     [](const ScenarioHost& h) { return OnOff(h.BoxTicked(Box::KeyFast)); }},
    {"passes", ValueKind::Number, nullptr, kCountMax,
     [](const ScenarioHost&) { return Number(static_cast<int64_t>(seq.passes)); }},
    {"splashFrames", ValueKind::Number, nullptr, 80,
     [](const ScenarioHost&) { return Number(seq.splashFrames); }},
};
const int kWindowItemCount = static_cast<int>(sizeof kWindowItems / sizeof kWindowItems[0]);

// Names are tried in a fixed order: the hooks. prefix, then window items, then fields, so a window
// item shadows a field of the same name. The probe is reset first, so nothing from an earlier name
// carries over.
bool ResolveProbe(const std::string& name, Probe& probe, std::string& error) {
    probe = Probe{};
    probe.name = name;
    if (name.rfind("hooks.", 0) == 0) {
        // Six is the length of "hooks.".
        const std::string hook = name.substr(6);
        for (int i = 0; i < kHookCount; ++i)
            if (hook == kHookNames[i]) {
                probe.hook = i;
                probe.max = kCountMax;
                return true;
            }
        error = "unknown hook '" + Excerpt(hook) + "'";
        return false;
    }
    for (const WindowItem& item : kWindowItems)
        if (name == item.name) {
            probe.window = &item;
            probe.kind = item.kind;
            probe.max = item.max;
            return true;
        }

    std::string base = name;
    bool indexed = false;
    const std::size_t open = name.find('[');
    std::string digits;
    if (open != std::string::npos) {
        // Takes the text between the brackets: "logHours[3]" has open 8 and size 11, giving
        // substr(9, 1) == "3". For "a[" the length wraps round, the substring is empty, and the
        // check below rejects it.
        digits = name.substr(open + 1, name.size() - open - 2);
        if (name.back() != ']' || digits.empty() ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            error = "bad element '" + Excerpt(name) + "': write NAME[INDEX], e.g. logHours[3]";
            return false;
        }
        base = name.substr(0, open);
        // Leading zeros name the same element: logHours[03] is logHours[3].
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        // Up to nine digits always fit stoul. Anything longer becomes the largest size_t, so the
        // range check below rejects it instead of stoul throwing.
        probe.index =
            digits.size() > 9 ? std::numeric_limits<std::size_t>::max() : std::stoul(digits);
        indexed = true;
    }
    // The tables are looked up as C strings: a zero byte would cut the name short.
    const FieldInfo* field =
        base.find('\0') == std::string::npos ? FindField(base.c_str()) : nullptr;
    if (field == nullptr) {
        error = "unknown field '" + Excerpt(base) + "'";
        return false;
    }
    probe.field = field;
    // Text and screen fields are single values with no numeric range, so an index is an error and
    // min and max stay unset.
    if (field->type == FieldType::Text || field->type == FieldType::Screen) {
        if (indexed) {
            error = base + " is not an array";
            return false;
        }
        probe.kind = field->type == FieldType::Text ? ValueKind::Text : ValueKind::Screen;
        return true;
    }
    // Numeric fields take their min and max from the field's type, and ParseValue checks tokens
    // against them.
    FieldTypeRange(field->type, probe.min, probe.max);
    if (field->count > 1 && !indexed) {
        error = base + " is an array of " + std::to_string(field->count) +
                ": name one element, e.g. " + base + "[0]";
        return false;
    }
    if (field->count == 1 && indexed) {
        error = base + " is not an array";
        return false;
    }
    // An index beyond the array fails here, including the largest size_t that stands for an
    // overlong index.
    if (probe.index >= field->count) {
        error = "index " + Excerpt(digits) + " is outside " + base + " (0 to " +
                std::to_string(field->count - 1) + ")";
        return false;
    }
    return true;
}

// Accepts an optional '-', then an optional 0x or 0X, then digits only, with no '+' or spaces. "-"
// or "0x" alone fails. tooLarge tells overflow apart from bad syntax.
bool ParseInteger(const std::string& token, int64_t& value, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    std::size_t at = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (negative) at = 1;
    int base = 10;
    if (token.compare(at, 2, "0x") == 0 || token.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at == token.size()) return false;
    // Accumulate negatively so that the most negative 64-bit value parses too.
    int64_t n = 0;
    bool overflow = false;
    const int64_t limit = std::numeric_limits<int64_t>::min();
    for (; at < token.size(); ++at) {
        const char c = token[at];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Because the division truncates toward zero, this tests exactly whether n * base - digit
        // stays at or above the minimum. For base 10 and digit 8, (min + 8) / 10 is
        // -922337203685477580, which still passes and lands exactly on the minimum. Scanning goes
        // on after overflow, so a bad character later still reports syntax.
        if (overflow || n < (limit + digit) / base)
            overflow = true;
        else
            n = n * base - digit;
    }
    // A positive result is -n, and the minimum has no positive counterpart: "9223372036854775808"
    // is too large while "-9223372036854775808" parses.
    if (!negative && !overflow && n == limit) overflow = true;
    if (overflow) {
        if (tooLarge) *tooLarge = true;
        return false;
    }
    value = negative ? n : -n;
    return true;
}

namespace {
// Control characters and broken UTF-8 escaped (\n, \xNN), a byte-order mark
// named; `quoted` also escapes " and \ as a string in a script is written.
std::string Escaped(const std::string& token, std::size_t limit, bool quoted) {
    // limit counts shown characters, each whole sequence or escape counting as one, not bytes;
    // reaching it appends "...". With npos as the limit, the whole token is shown.
    static const char kBom[] = "\xEF\xBB\xBF";
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    std::size_t shown = 0, at = 0;
    while (at < token.size()) {
        if (shown == limit) return s + "...";
        const auto c = static_cast<unsigned char>(token[at]);
        // A whole UTF-8 sequence is shown as it is; anything else escaped.
        std::size_t n = Utf8SequenceLength(token, at);
        // The byte-order mark is checked before anything else, so its three bytes show as one name
        // rather than as a valid sequence.
        if (token.compare(at, 3, kBom) == 0) {
            s += "<byte-order mark>";
            n = 3;
        } else if (quoted && (c == '"' || c == '\\')) {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\r') {
            s += "\\r";
        } else if (n == 0 || c < 0x20 || c == 0x7F) {
            s += "\\x";
            s += kHex[c >> 4];
            s += kHex[c & 15];
            n = 1;
        } else {
            s.append(token, at, n);
        }
        at += n;
        ++shown;
    }
    return s;
}
}  // namespace

std::string Excerpt(const std::string& token) { return Escaped(token, kExcerptLength, false); }

// The lead byte sets the length. Continuation bytes, C0, C1 and F5 upward give 0, as does any
// following byte that is past the end or not of the form 10xxxxxx. at must be inside the text.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t n = c < 0x80                ? 1
                          : c >= 0xC2 && c < 0xE0 ? 2
                          : c >= 0xE0 && c < 0xF0 ? 3
                          : c >= 0xF0 && c < 0xF5 ? 4
                                                  : 0;
    for (std::size_t i = 1; i < n; ++i)
        if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    return n;
}

// Tab, any other control byte, DEL or a broken sequence makes the line unreadable; an empty line
// is readable.
bool IsReadableLine(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t n = Utf8SequenceLength(text, at);
        if (c < 0x20 || c == 0x7F || n == 0) return false;
        at += n;
    }
    return true;
}

std::string Excerpt(const std::string& token, std::size_t length) {
    return Escaped(token, length, false);
}

bool ParseValue(const Probe& probe, const std::string& token, Value& value, std::string& error) {
    // The value is reset and given the probe's kind first, so on failure it carries only the kind.
    value = Value{};
    value.kind = probe.kind;
    switch (probe.kind) {
    case ValueKind::Number: {
        bool tooLarge = false;
        const std::string range =
            " (" + std::to_string(probe.min) + " to " + std::to_string(probe.max) + ")";
        if (!ParseInteger(token, value.number, &tooLarge)) {
            error = tooLarge ? Excerpt(token) + " is out of range for " + probe.name + range
                             : probe.name + " takes a whole number, not '" + Excerpt(token) + "'";
            return false;
        }
        if (value.number < probe.min || value.number > probe.max) {
            error = Excerpt(token) + " does not fit " + probe.name + range;
            return false;
        }
        return true;
    }
    case ValueKind::Text:
        // Only field-backed text is limited, and one byte of the field stays for the terminating
        // zero: a 32-byte field holds 31. Window labels have no field and take any length.
        if (probe.field && token.size() >= probe.field->count) {
            error = probe.name + " holds at most " + std::to_string(probe.field->count - 1) +
                    " bytes, not " + std::to_string(token.size());
            return false;
        }
        if (probe.field && token.find('\0') != std::string::npos) {
            error = probe.name + " ends at its first zero byte, so it cannot hold '" +
                    Excerpt(token) + "'";
            return false;
        }
        value.text = token;
        return true;
    case ValueKind::Screen:
        // "null" names no screen; WriteProbe stores it as a null pointer.
        if (token != "null" &&
            (token.find('\0') != std::string::npos || ScreenByName(token.c_str()) == nullptr)) {
            error = "unknown screen '" + Excerpt(token) + "'";
            return false;
        }
        value.text = token;
        return true;
    case ValueKind::Word:
    case ValueKind::Switch:
        // Word and Switch kinds come only from window items, so probe.window is set here.
        if (!IsOneOf(token, probe.window->words)) {
            error = probe.name + " is " + Alternatives(probe.window->words) + ", not '" +
                    Excerpt(token) + "'";
            return false;
        }
        value.text = token;
        return true;
    }
    return false;
}

std::string CommLineText() {
    // strnlen stops at the buffer's size, so a commLine filled without a zero byte still reads
    // within bounds.
    return std::string(inst.commLine, strnlen(inst.commLine, sizeof inst.commLine));
}

Value ReadFieldValue(const FieldInfo& field, std::size_t index) {
    switch (field.type) {
    case FieldType::Text: return Text(ValueKind::Text, CommLineText());
    case FieldType::Screen: {
        const ScreenFn fn = ScreenField(inst, field);
        const char* name = NameOfScreen(fn);
        // Gives the registered name, "unknown" for a screen with no name, and "null" when no
        // screen is set.
        return Text(ValueKind::Screen, name ? name : fn ? "unknown" : "null");
    }
    default: return Number(ReadField(field, index));
    }
}

Value ReadProbe(const Probe& probe, const ScenarioHost& host) {
    // Checked in the order ResolveProbe fills a probe: hook, then window item, then field.
    if (probe.hook >= 0) return Number(static_cast<int64_t>(hookCalls[probe.hook]));
    if (probe.window) return probe.window->read(host);
    return ReadFieldValue(*probe.field, probe.index);
}

void WriteProbe(const Probe& probe, const Value& value) {
    switch (probe.kind) {
    case ValueKind::Text:
        // Zeroing the whole buffer first clears any longer old text, and ParseValue's size check
        // leaves at least one zero after the copy.
        std::memset(inst.commLine, 0, sizeof inst.commLine);
        std::memcpy(inst.commLine, value.text.data(), value.text.size());
        return;
    case ValueKind::Screen:
        ScreenField(inst, *probe.field) =
            value.text == "null" ? nullptr : ScreenByName(value.text.c_str());
        return;
    default: WriteField(*probe.field, probe.index, value.number); return;
    }
}

// Numbers come out in decimal and text quoted with no length limit. Words, switches and screen
// names come out bare, since they never need escaping.
std::string FormatValue(const Value& value) {
    switch (value.kind) {
    case ValueKind::Number: return std::to_string(value.number);
    // Any text a script or the state holds still makes a one-line message.
    case ValueKind::Text: return '"' + Escaped(value.text, std::string::npos, true) + '"';
    default: return value.text;
    }
}
