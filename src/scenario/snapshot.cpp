/*
 * Converts the simulator's state to and from a JSON snapshot text. CaptureSnapshot and
 * ApplySnapshot move state between the program-wide globals and a Snapshot. SnapshotText writes a
 * Snapshot in kSections order: the instrument through the field table, the hooks by name, and the
 * run, window and clock parts through the kItems table. It first refuses anything the reader would
 * reject. ParseSnapshot checks size and nesting depth, parses while a callback watches for
 * repeated keys, then hands the document to ReadDocument, whose Reader validates every section
 * into a local Snapshot. Every failure becomes a single message prefixed with the file name.
 */
#include "scenario/snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "core/fields.h"
#include "fly/inverse.h"
#include "scenario/probe.h"
#include "screens/screens.h"

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// Once a quoted array's text passes this many characters, Quote stops adding elements and closes
// with ", ...]", so a message stays short however large the array.
constexpr std::size_t kQuoteLength = 40;

// ---- The instrument record, field by field through the field table.

// The LCD as it looks: one string a row, '#' a dark dot, '.' a clear one.
constexpr char kDark = '#';
constexpr char kClear = '.';

// The frame buffer holds eight vertical dots per byte: row y sits in byte band y / 8 at bit y % 8,
// column x. For x = 3 and y = 10 that is byte kLcdWidth + 3, bit 2. Reader::Frame sets bits with
// the same layout, so written rows read back to the same bytes.
bool Dot(const uint8_t* frame, int x, int y) {
    return (frame[(y / 8) * kLcdWidth + x] >> (y % 8)) & 1;
}

// commLine's bytes are Latin-1, as the communication pane shows them.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            s += c;
        } else {
            // A byte of 0x80 or more becomes two UTF-8 bytes, one carrying its top two bits and
            // one its low six: 0xE9 gives 0xC3 0xA9.
            s += static_cast<char>(0xC0 | (b >> 6));
            s += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return s;
}

// False when a character lies beyond Latin-1; the input is valid UTF-8.
bool Utf8ToLatin1(const std::string& text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            bytes += text[i];
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
            // Only lead bytes 0xC2 and 0xC3 encode code points up to 0xFF. The lead's low two bits
            // and the next byte's low six rebuild the Latin-1 byte, so 0xC3 0xA9 gives 0xE9 again.
            // Any other lead byte means a character beyond Latin-1.
            bytes += static_cast<char>(((b & 0x03) << 6) |
                                       (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

ordered FieldJson(const InstrumentState& st, const FieldInfo& field, std::string& error) {
    switch (field.type) {
    case FieldType::Text: {
        const char* text = TextField(st, field);
        // Bounding strnlen by field.count keeps the read inside the field even when no zero byte
        // ends it. Otherwise the text stops at the first zero.
        return Latin1ToUtf8(std::string(text, strnlen(text, field.count)));
    }
    case FieldType::Screen: {
        const ScreenFn fn = ScreenField(st, field);
        // An empty screen slot becomes JSON null, which Reader::Screen reads back as nullptr.
        if (fn == nullptr) return nullptr;
        if (const char* name = NameOfScreen(fn)) return name;
        // Only the error string signals this failure. SnapshotText checks it after each field and
        // abandons the whole write.
        error = std::string("field instrument.") + field.name + ": holds a screen without a name";
        return nullptr;
    }
    default: break;
    }
    // The frame buffer is written as kLcdHeight strings of kLcdWidth dots rather than as its raw
    // bytes.
    if (IsFrameBuffer(field)) {
        ordered rows = ordered::array();
        for (int y = 0; y < kLcdHeight; ++y) {
            std::string row;
            for (int x = 0; x < kLcdWidth; ++x) row += Dot(st.frameBuffer, x, y) ? kDark : kClear;
            rows.push_back(row);
        }
        return rows;
    }
    // A single-element field is a bare number. Any other count is an array of exactly count
    // numbers, which Reader::Field insists on when reading.
    if (field.count == 1) return ReadField(st, field, 0);
    ordered list = ordered::array();
    for (std::size_t i = 0; i < field.count; ++i) list.push_back(ReadField(st, field, i));
    return list;
}

// ---- The rest of the run and the host's part, as one table so that saving
// and loading cannot drift apart.

enum class ItemKind : uint8_t { Whole, Count, Flag, Word, Label };

// One row describes a run or host value for both writing and reading. Which pointers are set
// depends on kind: Whole, Flag and Word use get and set, Count uses counter, Label uses text, and
// the rest stay null. min and max bound a Whole value and give the last index of a Word.
struct Item {
    const char* section;
    const char* name;
    ItemKind kind;
    int64_t min;
    int64_t max;
    const char* words;  // Word: the values by index, '|' between
    int64_t (*get)(const Snapshot&);
    void (*set)(Snapshot&, int64_t);
    std::string& (*text)(Snapshot&);  // Label
    uint64_t& (*counter)(Snapshot&);  // Count: every 64-bit value, as a counter wraps
};

// The stringized name becomes the JSON key. The setter narrows int64_t back to the member's own
// type, which relies on Reader::Whole having checked min and max first.
#define QTR5_WHOLE(section, name, member, min, max)                                        \
    {                                                                                      \
        section, #name, ItemKind::Whole, min, max, nullptr,                                \
            [](const Snapshot& s) { return static_cast<int64_t>(s.member); },              \
            [](Snapshot& s, int64_t v) { s.member = static_cast<decltype(s.member)>(v); }, \
            nullptr, nullptr                                                               \
    }
// A counter has no range: the reader accepts any unsigned 64-bit value and stores it through the
// returned reference.
#define QTR5_COUNT(section, name, member)                                          \
    {                                                                              \
        section, #name, ItemKind::Count, 0, 0, nullptr, nullptr, nullptr, nullptr, \
            [](Snapshot& s) -> uint64_t& { return s.member; }                      \
    }
#define QTR5_FLAG(section, name, member)                                        \
    {                                                                           \
        section, #name, ItemKind::Flag, 0, 1, nullptr,                          \
            [](const Snapshot& s) { return static_cast<int64_t>(s.member); },   \
            [](Snapshot& s, int64_t v) { s.member = v != 0; }, nullptr, nullptr \
    }
#define QTR5_LABEL(section, name, member)                                          \
    {                                                                              \
        section, #name, ItemKind::Label, 0, kSliderMax, nullptr, nullptr, nullptr, \
            [](Snapshot& s) -> std::string& { return s.member; }, nullptr          \
    }

// Within a section, entries are written and read in this order, so the first missing or bad one in
// the section is the one reported. The power words are indexed by the Power value; max 2 covers
// the three words off, splash and running.
const Item kItems[] = {
    {"run", "power", ItemKind::Word, 0, 2, "off|splash|running",
     [](const Snapshot& s) { return static_cast<int64_t>(s.seq.power); },
     [](Snapshot& s, int64_t v) { s.seq.power = static_cast<Power>(v); }, nullptr, nullptr},
    QTR5_WHOLE("run", frameCounter, seq.frameCounter, 0, 255),
    QTR5_WHOLE("run", titlePos, seq.titlePos, 0, 255),
    QTR5_WHOLE("run", modelPos, seq.modelPos, 0, 255),
    QTR5_WHOLE("run", splashFrames, seq.splashFrames, 0, 80),
    QTR5_COUNT("run", passes, seq.passes),
    {"window", "lamp", ItemKind::Word, 0, 1, "dark|bright",
     [](const Snapshot& s) { return static_cast<int64_t>(s.host.lampBright); },
     [](Snapshot& s, int64_t v) { s.host.lampBright = v != 0; }, nullptr, nullptr},
    QTR5_COUNT("window", commLines, host.commLines),
    QTR5_WHOLE("window", asiSlider, host.asiSlider, 0, kSliderMax),
    QTR5_WHOLE("window", altSlider, host.altSlider, 0, kSliderMax),
    QTR5_LABEL("window", asiLabel, host.asiLabel),
    QTR5_LABEL("window", altLabel, host.altLabel),
    QTR5_FLAG("window", calibrate, host.calibrate),
    QTR5_FLAG("window", keyFast, host.keyFast),
    QTR5_FLAG("window", viewVisible, host.viewVisible),
    QTR5_WHOLE("clock", nowUs, clock.nowUs, 0, kMaxClockUs),
    QTR5_FLAG("clock", stepsActive, clock.stepsActive),
    QTR5_WHOLE("clock", stepAnchorUs, clock.anchorUs, 0, kMaxClockUs),
    QTR5_WHOLE("clock", stepRate, clock.rate, 1, kMaxStepRate),
    QTR5_WHOLE("clock", stepCount, clock.count, 0, kMaxStepCount),
};

#undef QTR5_WHOLE
#undef QTR5_FLAG
#undef QTR5_LABEL
#undef QTR5_COUNT

// The sections in file order; "hooks" is the hook table.
const char* const kSections[] = {"instrument", "run", "hooks", "window", "clock"};

// Skips index separators to find the start, then takes up to the next '|' or the end. For
// "off|splash|running" and index 1, the first '|' is at 3, so at becomes 4. The next '|' is at 10,
// so the result is the six characters "splash".
std::string Word(const char* words, int64_t index) {
    std::string all = words;
    std::size_t at = 0;
    for (int64_t i = 0; i < index; ++i) at = all.find('|', at) + 1;
    return all.substr(at, all.find('|', at) - at);
}

ordered ItemJson(const Item& item, const Snapshot& s) {
    switch (item.kind) {
    case ItemKind::Whole: return item.get(s);
    // The const_cast is needed because counter and text return non-const references; the value is
    // only read here.
    case ItemKind::Count: return item.counter(const_cast<Snapshot&>(s));
    case ItemKind::Flag: return item.get(s) != 0;
    case ItemKind::Word: return Word(item.words, item.get(s));
    case ItemKind::Label: return item.text(const_cast<Snapshot&>(s));
    }
    return nullptr;
}

// Indented, with numbers in an array on one line and the LCD's rows one a
// line, so the file reads like the record and the screen.
void Emit(const ordered& value, int indent, std::string& out) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    // Object keys keep ordered_json's insertion order, so sections and fields appear as
    // SnapshotText added them. Each nesting level adds two spaces.
    if (value.is_object()) {
        out += "{";
        bool first = true;
        for (const auto& [key, v] : value.items()) {
            // The key is dumped as a JSON string so quotes and control characters in it come out
            // escaped.
            out += (first ? "\n" : ",\n") + pad + "  " + ordered(key).dump() + ": ";
            Emit(v, indent + 2, out);
            first = false;
        }
        out += "\n" + pad + "}";
    } else if (value.is_array() && !value.empty() && value[0].is_string()) {
        // An array whose first element is a string is taken as LCD rows and written one element a
        // line. Other arrays, such as numeric fields, stay on one line.
        out += "[";
        for (std::size_t i = 0; i < value.size(); ++i)
            out += (i ? ",\n" : "\n") + pad + "  " + value[i].dump();
        out += "\n" + pad + "]";
    } else if (value.is_array()) {
        out += "[";
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + value[i].dump();
        out += "]";
    } else {
        out += value.dump();
    }
}

// ---- Reading.

// A message after the file's name: already escaped, cut on a whole character
// when it runs long.
std::string Bounded(std::string text) {
    // The cut leaves three bytes for the ellipsis, so the result is at most kMaxSnapshotMessage
    // bytes.
    if (text.size() <= kMaxSnapshotMessage) return text;
    // Stepping back past UTF-8 continuation bytes (10xxxxxx) leaves at on a lead byte. Resizing
    // there drops a split character whole instead of keeping part of it.
    std::size_t at = kMaxSnapshotMessage - 3;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.resize(at);
    return text + "...";
}

std::string Message(const std::string& file, const std::string& text) {
    return Excerpt(file, SIZE_MAX) + ": " + Bounded(text);
}

// A value as a message quotes it: a scalar as JSON writes it, a string
// escaped and cut short, an array by its first elements and never deeper.
std::string Quote(const json& value) {
    switch (value.type()) {
    case json::value_t::string: return "\"" + Excerpt(value.get_ref<const std::string&>()) + "\"";
    case json::value_t::object: return value.empty() ? "{}" : "{...}";
    case json::value_t::array: {
        std::string s = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The length test comes before each element, so the cut falls between elements. Nested
            // arrays are never entered, so recursion stops after one level even for deeply nested
            // input. Objects inside become {} or {...}.
            if (s.size() > kQuoteLength) return s + ", ...]";
            const json& v = value[i];
            s += i ? ", " : "";
            s += v.is_array() ? (v.empty() ? "[]" : "[...]") : Quote(v);
        }
        return s + "]";
    }
    default: return value.dump();  // numbers, booleans and null: short, and ASCII
    }
}

// The character at `at` of a string the parser took as UTF-8, escaped.
std::string CharacterAt(const std::string& text, std::size_t at) {
    // Extending end over continuation bytes quotes a multi-byte character whole, rather than a
    // lone lead byte.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return Excerpt(text.substr(at, end - at), 1);
}

std::string Range(int64_t min, int64_t max) {
    // Appended, not "(" + ...: GCC 12 at -O3 sees a false overlap in operator+.
    std::string s = "(";
    s += std::to_string(min);
    s += " to ";
    s += std::to_string(max);
    s += ")";
    return s;
}

// A label shows a slider position as the window writes it.
bool SliderLabel(const std::string& text) {
    // The size test runs first, so stoi never sees more than four digits and cannot overflow.
    // Leading zeros are refused except in "0" itself: "0" and "12" pass, while "007" and "" fail.
    // A four-digit value must still not exceed kSliderMax.
    return !text.empty() && text.size() <= 4 &&
           text.find_first_not_of("0123456789") == std::string::npos &&
           (text.size() == 1 || text[0] != '0') && std::stoi(text) <= kSliderMax;
}

// What no run can leave behind, though each field is within its range: the
// next step before the present, which a run would catch up on at one
// instant without end. False with the field and what is wrong.
bool Consistent(const Snapshot& s, std::string& field, std::string& what) {
    const SimClock& c = s.clock;
    // Only a clock with steps active has a next step; an idle clock passes whatever its step
    // fields hold.
    if (c.stepsActive && c.NextStepUs() < c.nowUs) {
        field = "clock";
        what = "the next step (stepAnchorUs + stepCount s / stepRate, " +
               std::to_string(c.NextStepUs()) + ") lies before nowUs (" + std::to_string(c.nowUs) +
               ")";
        return false;
    }
    return true;
}

class Reader {
public:
    // Reader keeps references to the file name and the error string, so both must outlive it.
    // Every check writes the error through Fail and returns false, so callers can return its
    // result directly.
    Reader(const std::string& file, std::string& error) : file_(file), error_(error) {}

    bool Fail(const std::string& field, const std::string& what) {
        error_ = Message(file_, "field " + field + ": " + what);
        return false;
    }

    // The member `name` of object `where` (named `path`), present.
    const json* Member(const json& where, const std::string& path, const char* name) {
        const auto it = where.find(name);
        if (it == where.end()) {
            // path is empty at the top level, so a missing key is named "format", not ".format".
            Fail(path.empty() ? name : path + "." + name, "missing");
            return nullptr;
        }
        return &*it;
    }

    // An object holding exactly the names `known`.
    bool Object(const json& value, const std::string& path, const std::vector<std::string>& known) {
        // Only unknown names are refused here. A known name that is absent is caught later by
        // Member, so a file with both faults reports the unknown name first.
        if (!value.is_object())
            return Fail(path, std::string("an object {...}, not ") + value.type_name());
        for (const auto& [key, v] : value.items())
            if (std::find(known.begin(), known.end(), key) == known.end())
                return Fail(path.empty() ? Excerpt(key) : path + "." + Excerpt(key),
                            "unknown field");
        return true;
    }

    bool Whole(const json& value, const std::string& path, int64_t min, int64_t max, int64_t& out) {
        if (!value.is_number_integer())
            return Fail(path, "a whole number " + Range(min, max) + ", not " + Quote(value));
        // is_number_integer holds for signed and unsigned values alike. A non-negative value
        // stored unsigned may exceed what int64_t holds, so that case is refused before
        // get<int64_t>.
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Fail(path, Quote(value) + " is out of range " + Range(min, max));
        out = value.get<int64_t>();
        if (out < min || out > max)
            return Fail(path, Quote(value) + " is out of range " + Range(min, max));
        return true;
    }

    // A counter: any 64-bit value, since it may have wrapped.
    bool Count(const json& value, const std::string& path, uint64_t& out) {
        const std::string range = "(0 to " + std::to_string(UINT64_MAX) + ")";
        if (!value.is_number_integer())
            return Fail(path, "a whole number " + range + ", not " + Quote(value));
        // The parser stores non-negative integers as unsigned, so a value that is not unsigned
        // here is negative and out of range.
        if (!value.is_number_unsigned())
            return Fail(path, Quote(value) + " is out of range " + range);
        out = value.get<uint64_t>();
        return true;
    }

    bool Field(const json& value, const FieldInfo& field, Snapshot& s) {
        const std::string path = std::string("instrument.") + field.name;
        switch (field.type) {
        case FieldType::Text: return Text(value, path, field, s);
        case FieldType::Screen: return Screen(value, path, field, s);
        default: break;
        }
        if (IsFrameBuffer(field)) return Frame(value, path, s);
        int64_t min = 0, max = 0, v = 0;
        // FieldTypeRange gives the bounds of the field's element type. Every element of an array
        // field is checked against the same bounds, and its path carries its index in brackets.
        FieldTypeRange(field.type, min, max);
        if (field.count == 1) {
            if (!Whole(value, path, min, max, v)) return false;
            WriteField(s.inst, field, 0, v);
            return true;
        }
        if (!value.is_array() || value.size() != field.count)
            return Fail(path, "an array of " + std::to_string(field.count) + " numbers, not " +
                                  Quote(value));
        // Elements are written as they pass, so a later bad element leaves earlier ones written.
        // ReadDocument discards the whole Snapshot on any failure.
        for (std::size_t i = 0; i < field.count; ++i) {
            if (!Whole(value[i], path + "[" + std::to_string(i) + "]", min, max, v)) return false;
            WriteField(s.inst, field, i, v);
        }
        return true;
    }

    bool ReadItem(const json& value, const Item& item, Snapshot& s) {
        const std::string path = std::string(item.section) + "." + item.name;
        int64_t v = 0;
        switch (item.kind) {
        case ItemKind::Whole:
            if (!Whole(value, path, item.min, item.max, v)) return false;
            break;
        // Count and Label return at once because they write through their own reference. Whole,
        // Flag and Word fall through to item.set with the decoded v.
        case ItemKind::Count: return Count(value, path, item.counter(s));
        case ItemKind::Flag:
            if (!value.is_boolean()) return Fail(path, "true or false, not " + Quote(value));
            v = value.get<bool>() ? 1 : 0;
            break;
        case ItemKind::Word: {
            // v runs past max only when no word matched. A non-string value never matches, so it
            // reaches the error that lists every word, e.g. "off", "splash" or "running".
            for (v = 0; v <= item.max; ++v)
                if (value.is_string() && value.get<std::string>() == Word(item.words, v)) break;
            if (v > item.max) {
                std::string list = "\"" + Word(item.words, 0) + "\"";
                for (int64_t i = 1; i <= item.max; ++i)
                    list += (i == item.max ? " or \"" : ", \"") + Word(item.words, i) + "\"";
                return Fail(path, list + ", not " + Quote(value));
            }
            break;
        }
        case ItemKind::Label:
            if (!value.is_string() || !SliderLabel(value.get<std::string>()))
                return Fail(path,
                            "a slider position as text, \"0\" to \"4096\", not " + Quote(value));
            item.text(s) = value.get<std::string>();
            return true;
        }
        item.set(s, v);
        return true;
    }

private:
    bool Text(const json& value, const std::string& path, const FieldInfo& field, Snapshot& s) {
        if (!value.is_string()) return Fail(path, "a string, not " + Quote(value));
        std::string bytes;
        if (!Utf8ToLatin1(value.get<std::string>(), bytes))
            return Fail(path, "only Latin-1 characters fit, not " + Quote(value));
        if (bytes.find('\0') != std::string::npos)
            return Fail(path, "a zero byte ends the text; it cannot be part of it");
        // One byte must remain for the terminating zero: a field with count 16 holds at most 15
        // characters.
        if (bytes.size() >= field.count)
            return Fail(path, "holds at most " + std::to_string(field.count - 1) +
                                  " characters, not " + std::to_string(bytes.size()));
        char* text = TextField(s.inst, field);
        // Zeroing the whole field first leaves no earlier bytes after the new text and supplies
        // the terminator.
        std::memset(text, 0, field.count);
        std::memcpy(text, bytes.data(), bytes.size());
        return true;
    }

    bool Screen(const json& value, const std::string& path, const FieldInfo& field, Snapshot& s) {
        if (value.is_null()) {
            ScreenField(s.inst, field) = nullptr;
            return true;
        }
        const std::string* name =
            value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
        // A zero byte would end the name early: "ScreenMain\0junk" is no screen.
        const ScreenFn fn =
            name && name->find('\0') == std::string::npos ? ScreenByName(name->c_str()) : nullptr;
        // A non-string and an unknown name both leave fn null; the message tells them apart by
        // whether name was set.
        if (fn == nullptr)
            return Fail(path, name ? "unknown screen " + Quote(value)
                                   : "a screen's name or null, not " + Quote(value));
        ScreenField(s.inst, field) = fn;
        return true;
    }

    bool Frame(const json& value, const std::string& path, Snapshot& s) {
        const std::string shape = "an array of " + std::to_string(kLcdHeight) + " rows of " +
                                  std::to_string(kLcdWidth) + " dots";
        if (!value.is_array()) return Fail(path, shape + ", not " + Quote(value));
        if (value.size() != kLcdHeight)
            return Fail(path, shape + ", not " + std::to_string(value.size()) + " rows");
        // The buffer is cleared first because the loop only ORs in dark dots; clear dots rely on
        // the zero.
        std::memset(s.inst.frameBuffer, 0, sizeof s.inst.frameBuffer);
        for (int y = 0; y < kLcdHeight; ++y) {
            const json& row = value[static_cast<std::size_t>(y)];
            const std::string where = path + "[" + std::to_string(y) + "]";
            if (!row.is_string() || row.get<std::string>().size() != kLcdWidth)
                return Fail(where, "a row of " + std::to_string(kLcdWidth) + " dots '" + kDark +
                                       "' and '" + kClear + "', not " + Quote(row));
            const std::string& dots = row.get_ref<const std::string&>();
            for (int x = 0; x < kLcdWidth; ++x) {
                const char c = dots[static_cast<std::size_t>(x)];
                if (c != kDark && c != kClear)
                    return Fail(where, "dot " + std::to_string(x) + " is \"" +
                                           CharacterAt(dots, static_cast<std::size_t>(x)) +
                                           "\", not '" + kDark + "' or '" + kClear + "'");
                if (c == kDark)
                    s.inst.frameBuffer[(y / 8) * kLcdWidth + x] |=
                        static_cast<uint8_t>(1 << (y % 8));
            }
        }
        return true;
    }

    const std::string& file_;
    std::string& error_;
};

// A key given twice in one object: the parser would keep the last silently.
// It also knows where the parser is, for a fault found inside a value.
struct DuplicateKeys {
    // There is one level per open object or array. keys collects the names seen in that object and
    // key holds the latest. key stays empty for an array level, so Path skips it.
    struct Level {
        std::set<std::string> keys;
        std::string key;
    };
    std::vector<Level> levels;
    std::string first;  // the path of the first key given twice

    // The keys leading to the value being read, e.g. instrument.menuItem.
    std::string Path() const {
        std::string path;
        for (const Level& l : levels)
            if (!l.key.empty()) path += (path.empty() ? "" : ".") + l.key;
        return Excerpt(path);
    }

    // Returning true keeps every value, so this callback only watches. first is set once, so the
    // first repeated key is the one reported even if later keys repeat too.
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start: levels.emplace_back(); break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            if (!levels.empty()) levels.pop_back();
            break;
        case json::parse_event_t::key:
            if (!levels.empty()) {
                Level& top = levels.back();
                top.key = parsed.get<std::string>();
                if (!top.keys.insert(top.key).second && first.empty()) first = Path();
            }
            break;
        case json::parse_event_t::value: break;
        }
        return true;
    }
};

// Where the text nests deeper than kMaxSnapshotDepth, counting brackets
// outside strings; false when it does not.
bool TooDeep(const std::string& text, std::size_t& line, std::size_t& column) {
    // Runs on the raw text before the parse, so the recursive parser never meets nesting beyond
    // the limit. Brackets inside strings, including after an escaped quote, do not count. A stray
    // closer never drives depth below zero.
    int depth = 0;
    bool inString = false, escaped = false;
    line = 1, column = 0;
    for (const char c : text) {
        ++column;
        // column is the 1-based position within the line. The newline itself resets it, so the
        // next character is column 1.
        if (c == '\n') ++line, column = 0;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxSnapshotDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The parser's words without its tag, the text it last read quoted safely:
// "...; last read: 'TEXT'; expected ..." or "number overflow parsing 'TEXT'".
std::string ParserSays(const std::string& what) {
    std::string why = what;
    // The library prefixes its messages with a bracketed tag; everything up to "] " is dropped.
    const std::size_t tag = why.find("] ");
    if (tag != std::string::npos) why.erase(0, tag + 2);
    for (const char* marker : {"last read: '", "parsing '"}) {
        const std::size_t from = why.find(marker);
        if (from == std::string::npos) continue;
        const std::size_t start = from + std::strlen(marker);
        // The quoted text ends at the "'; expected " that follows it, else at the last quote, else
        // at the message's end. Each fallback applies when the earlier end is missing or lies
        // before the start. The prefix, the quoted part and the rest are excerpted separately with
        // their own limits.
        std::size_t end = why.rfind("'; expected ");
        if (end == std::string::npos || end < start) end = why.rfind('\'');
        if (end == std::string::npos || end < start) end = why.size();
        return Excerpt(why.substr(0, start), SIZE_MAX) + Excerpt(why.substr(start, end - start)) +
               Excerpt(why.substr(end), 80);
    }
    return Excerpt(why, 120);
}

// Everything but the parse itself.
bool ReadDocument(const json& doc, const std::string& file, Snapshot& out, std::string& error) {
    Reader r(file, error);
    // A top-level value that is not an object is reported by its type before any field is looked
    // at.
    if (!doc.is_object()) {
        error = Message(file, std::string("not a snapshot: the file holds ") + doc.type_name() +
                                  ", not an object {...}");
        return false;
    }

    // format and version are checked before unknown names, so a file of another kind is reported
    // as such rather than as a list of unknown fields.
    const json* format = r.Member(doc, "", "format");
    if (format == nullptr) return false;
    if (*format != kSnapshotFormat)
        return r.Fail("format", Quote(*format) + " is not a QTR-5 snapshot (\"" +
                                    std::string(kSnapshotFormat) + "\")");
    const json* version = r.Member(doc, "", "version");
    if (version == nullptr) return false;
    if (*version != kSnapshotVersion)
        return r.Fail("version", Quote(*version) + " is not a version this program reads (" +
                                     std::to_string(kSnapshotVersion) + ")");
    std::vector<std::string> top = {"format", "version"};
    top.insert(top.end(), std::begin(kSections), std::end(kSections));
    if (!r.Object(doc, "", top)) return false;

    // Fields are read into this local Snapshot and copied to out only after every check and
    // Consistent pass. On any failure, out keeps what it held.
    Snapshot s;
    for (const char* section : kSections) {
        const json* part = r.Member(doc, "", section);
        if (part == nullptr) return false;
        std::vector<std::string> names;
        if (std::strcmp(section, "instrument") == 0) {
            for (int i = 0; i < kFieldCount; ++i) names.emplace_back(kFields[i].name);
            if (!r.Object(*part, section, names)) return false;
            for (int i = 0; i < kFieldCount; ++i) {
                const json* v = r.Member(*part, section, kFields[i].name);
                if (v == nullptr || !r.Field(*v, kFields[i], s)) return false;
            }
        } else if (std::strcmp(section, "hooks") == 0) {
            // The hook counters are treated like Count items: any unsigned 64-bit value, stored by
            // index in s.hooks.
            names.assign(std::begin(kHookNames), std::end(kHookNames));
            if (!r.Object(*part, section, names)) return false;
            for (int i = 0; i < kHookCount; ++i) {
                const json* v = r.Member(*part, section, kHookNames[i]);
                if (v == nullptr || !r.Count(*v, std::string("hooks.") + kHookNames[i], s.hooks[i]))
                    return false;
            }
        } else {
            for (const Item& item : kItems)
                if (std::strcmp(item.section, section) == 0) names.emplace_back(item.name);
            if (!r.Object(*part, section, names)) return false;
            for (const Item& item : kItems) {
                if (std::strcmp(item.section, section) != 0) continue;
                const json* v = r.Member(*part, section, item.name);
                if (v == nullptr || !r.ReadItem(*v, item, s)) return false;
            }
        }
    }
    std::string field, what;
    // Consistency runs last because it compares several clock values that must all be read first.
    if (!Consistent(s, field, what)) return r.Fail(field, what);
    out = s;
    return true;
}

}  // namespace

Snapshot CaptureSnapshot(const HostModel& host, const SimClock& clock) {
    Snapshot s;
    // The instrument, the sequence and the hook counters come from the program-wide inst, seq and
    // hookCalls; host and clock come from the caller.
    s.inst = inst;
    s.seq = seq;
    std::memcpy(s.hooks, hookCalls, sizeof s.hooks);
    s.host = host;
    s.clock = clock;
    return s;
}

void ApplySnapshot(const Snapshot& snapshot) {
    // Only inst, seq and hookCalls are restored. The host and clock parts of the snapshot are left
    // for the caller to apply.
    inst = snapshot.inst;
    seq = snapshot.seq;
    std::memcpy(hookCalls, snapshot.hooks, sizeof hookCalls);
}

bool SnapshotText(const Snapshot& s, std::string& text, std::string& error) {
    // What the reader would refuse is not written: the file could not be loaded.
    for (const Item& item : kItems) {
        const std::string path = std::string("field ") + item.section + "." + item.name + ": ";
        // Whole and Label items are checked against the same rules Reader applies, as is
        // Consistent below, so text written here reads back. An instrument field can still fail
        // later in FieldJson, for a screen without a name.
        if (item.kind == ItemKind::Whole && (item.get(s) < item.min || item.get(s) > item.max)) {
            error = path + std::to_string(item.get(s)) + " is beyond what a snapshot holds " +
                    Range(item.min, item.max);
            return false;
        }
        if (item.kind == ItemKind::Label && !SliderLabel(item.text(const_cast<Snapshot&>(s)))) {
            error = path + "\"" + Excerpt(item.text(const_cast<Snapshot&>(s))) +
                    "\" is no slider position";
            return false;
        }
    }
    std::string field, what;
    if (!Consistent(s, field, what)) {
        error = "field " + field + ": " + what;
        return false;
    }
    ordered doc;
    // ordered_json keeps insertion order, so format and version lead and the sections follow
    // kSections.
    doc["format"] = kSnapshotFormat;
    doc["version"] = kSnapshotVersion;
    for (const char* section : kSections) {
        ordered part = ordered::object();
        if (std::strcmp(section, "instrument") == 0) {
            for (int i = 0; i < kFieldCount; ++i) {
                std::string why;
                part[kFields[i].name] = FieldJson(s.inst, kFields[i], why);
                if (!why.empty()) {
                    error = why;
                    return false;
                }
            }
        } else if (std::strcmp(section, "hooks") == 0) {
            for (int i = 0; i < kHookCount; ++i) part[kHookNames[i]] = s.hooks[i];
        } else {
            for (const Item& item : kItems)
                if (std::strcmp(item.section, section) == 0) part[item.name] = ItemJson(item, s);
        }
        doc[section] = part;
    }
    // text is cleared only once every check has passed, so on failure it keeps what it held.
    text.clear();
    Emit(doc, 0, text);
    text += "\n";
    return true;
}

bool ParseSnapshot(const std::string& text, const std::string& file, Snapshot& out,
                   std::string& error) {
    // Size is checked first, so an oversized file is refused before any scan. Shifting right by 20
    // turns bytes into MiB for the message.
    if (text.size() > kMaxSnapshotBytes) {
        error = Message(file, "larger than " + std::to_string(kMaxSnapshotBytes >> 20) +
                                  " MiB, not a snapshot");
        return false;
    }
    std::size_t line = 0, column = 0;
    if (TooDeep(text, line, column)) {
        error = Message(file, "nested deeper than " + std::to_string(kMaxSnapshotDepth) +
                                  " levels at line " + std::to_string(line) + ", column " +
                                  std::to_string(column) + ", not a snapshot");
        return false;
    }
    DuplicateKeys duplicates;
    try {
        json doc;
        try {
            // std::ref passes the callback by reference, so the keys it records are still in
            // duplicates after the parse.
            doc = json::parse(text, std::ref(duplicates));
        } catch (const json::parse_error& e) {
            error = Message(file, "not JSON: " + ParserSays(e.what()));
            return false;
        } catch (const json::exception& e) {
            // A number too large for a double, inside a value whose key is known.
            const std::string where = duplicates.Path();
            error = Message(file, (where.empty() ? "not a snapshot" : "field " + where) + ": " +
                                      ParserSays(e.what()));
            return false;
        }
        // A repeated key is reported only after a successful parse, so a syntax error anywhere
        // takes priority.
        if (!duplicates.first.empty()) {
            error = Message(file, "field " + duplicates.first + ": given twice");
            return false;
        }
        // ReadDocument runs inside the outer try, so a library exception while reading fields also
        // becomes a one-line message.
        return ReadDocument(doc, file, out, error);
    } catch (const json::exception& e) {
        // Not expected once the file parsed; still one line, not an abort.
        error = Message(file, "not a snapshot: " + ParserSays(e.what()));
        return false;
    }
}
