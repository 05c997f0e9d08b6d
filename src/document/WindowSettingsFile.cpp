/*
 * Reads an INI settings file into a memory store without Qt and answers some setting lookups from
 * it. The WindowSettingsFile constructor walks the file line by line, splits each entry at its
 * equals sign and gives the right-hand part to UnescapeIniValue. That decodes backslash sequences
 * through DecodeEscape and refuses what is not one plain string. WindowTrustSettings holds such a
 * store and turns to it for a single section, after its own values.
 */
#include "document/WindowSettingsFile.h"

#include "document/LibraryTrust.h"
#include "support/RegularFile.h"

#include <cstdlib>
#include <fstream>

namespace kinovo {

namespace {

// Narrows the view without copying, so the result points into the caller's text and must not
// outlive it.
std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Picks the form by the size of the code and puts six bits in each continuation byte. For 0xE4 the
// two-byte branch gives 0xC0 | 3 and 0x80 | 0x24, the bytes C3 A4.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes the escape after a backslash at text[i]; i is left on its last character.
// \x and octal escapes give UTF-16 code units, joined into one character where they
// form a surrogate pair.
void DecodeEscape(std::string_view text, std::size_t& i, std::string& out, char32_t& highSurrogate)
{
    const char c = text[i];
    // A high surrogate writes nothing yet; the low one after it completes the character: D83D then
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const auto unit = [&](char32_t value) {
        if (value >= 0xD800 && value < 0xDC00) {
            highSurrogate = value;
            return;
        }
        if (value >= 0xDC00 && value < 0xE000 && highSurrogate != 0) {
            value = 0x10000 + ((highSurrogate - 0xD800) << 10) + (value - 0xDC00);
        }
        highSurrogate = 0;
        AppendUtf8(out, value);
    };
    switch (c) {
    case 'a': out += '\a'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'v': out += '\v'; return;
    case 'x': {
        char32_t value = 0;
        std::size_t digits = 0;
        // Takes at most four digits, so \x00e41 is the character E4 followed by a plain 1.
        while (digits < 4 && i + 1 < text.size() && HexDigit(text[i + 1]) >= 0) {
            value = value * 16 + static_cast<char32_t>(HexDigit(text[++i]));
            ++digits;
        }
        unit(value);
        return;
    }
    default:
        if (c >= '0' && c <= '7') {
            char32_t value = static_cast<char32_t>(c - '0');
            for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++digits) {
                value = value * 8 + static_cast<char32_t>(text[++i] - '0');
            }
            unit(value);
            return;
        }
        out += c;  // \" \\ \' \? and any other character stand for themselves
    }
}

} // namespace

std::string WindowSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // Only an absolute path counts; a relative one is passed over and HOME is tried.
    if (config != nullptr && *config == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = std::string(home) + "/.config";
    } else {
        return {};
    }
    return folder + "/Kolvrig/Kinovo.conf";
}

std::optional<std::string> UnescapeIniValue(std::string_view text)
{
    text = Trimmed(text);
    std::string out;
    bool quoted = false;
    char32_t highSurrogate = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // The quote itself is not stored; it only switches whether a comma or semicolon is
            // ordinary text.
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < text.size()) {
            ++i;
            DecodeEscape(text, i, out, highSurrogate);
        } else if (!quoted && c == ',') {
            return std::nullopt;  // a list of strings
        } else if (!quoted && c == ';') {
            break;  // a comment
        } else {
            // A backslash that ends the text also lands here and is kept.
            out += c;
        }
    }
    // A doubled @ stands for one literal @, so @@home becomes @home.
    if (!out.empty() && out.front() == '@') {
        if (out.rfind("@@", 0) != 0) {
            return std::nullopt;  // a typed value: @ByteArray(...), @Variant(...)
        }
        out.erase(0, 1);
    }
    return out;
}

WindowSettingsFile::WindowSettingsFile(const std::string& path)
{
    // An empty path is what WindowSettingsPath gives when it finds no folder; the store then
    // simply has no values.
    if (path.empty() || !NotRegularFileReason(path).empty()) {
        return;
    }
    std::ifstream in(path);
    std::string line;
    // Entries before the first section header are filed under this name.
    std::string section = "General";
    while (std::getline(in, line)) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            continue;
        }
        if (text.front() == '[' && text.back() == ']') {
            section = std::string(text.substr(1, text.size() - 2));
            continue;
        }
        // Splits at the first equals sign, so in key=a=b the value is a=b.
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // A refused value is not written, so the setting reads as if it were absent from the file.
        if (std::optional<std::string> value = UnescapeIniValue(text.substr(equals + 1))) {
            MemorySettingsStore::Write(section, Trimmed(text.substr(0, equals)), *value);
        }
    }
}

std::optional<std::string> WindowTrustSettings::Read(std::string_view section, std::string_view name) const
{
    // A value written during this run wins over the one in the file.
    if (std::optional<std::string> value = MemorySettingsStore::Read(section, name)) {
        return value;
    }
    return section == libraryAnswersSection ? window.Read(section, name) : std::nullopt;
}

} // namespace kinovo
