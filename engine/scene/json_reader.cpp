#include "engine/scene/json_reader.h"

#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

using json = nlohmann::json;

namespace {

/* One pass over the text, without recursion: containers being filled wait on a stack, so any
   depth is read safely (the nesting limit is checked on the value afterwards). Values are built
   in place in their container. */
class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool read(json& out) {
        // A byte-order mark may open the text, as the library reads it.
        if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                return false;
            p_ += 3;
        }
        if (!document(out)) return false;
        skipSpace();
        // The library takes a zero byte for the end of the text, as in a C string.
        return p_ == end_ || *p_ == '\0';
    }

private:
    struct Open {
        json* container;
        bool object;
    };

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool document(json& root) {
        std::vector<Open> open;
        json* target = &root;
        for (;;) {
            // A value into *target.
            skipSpace();
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == '{' || c == '[') {
                ++p_;
                const bool object = c == '{';
                *target = object ? json(json::value_t::object) : json(json::value_t::array);
                skipSpace();
                if (p_ != end_ && *p_ == (object ? '}' : ']')) {
                    ++p_;
                } else {
                    open.push_back({target, object});
                    target = object ? member(*target) : &target->get_ref<json::array_t&>().emplace_back();
                    if (!target) return false;
                    continue;
                }
            } else if (!scalar(*target)) {
                return false;
            }
            // The value is complete: go on with its container.
            for (;;) {
                if (open.empty()) return true;
                Open& top = open.back();
                skipSpace();
                if (p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    target = top.object ? member(*top.container)
                                        : &top.container->get_ref<json::array_t&>().emplace_back();
                    if (!target) return false;
                    break;
                }
                if (*p_ != (top.object ? '}' : ']')) return false;
                ++p_;
                open.pop_back();
            }
        }
    }

    /// Reads `"key" :` and returns the slot of that key in OBJECT (a repeated key's later value
    /// replaces the earlier one); null when the text does not hold a key there.
    json* member(json& object) {
        skipSpace();
        if (p_ == end_ || *p_ != '"') return nullptr;
        ++p_;
        if (!string(key_)) return nullptr;
        skipSpace();
        if (p_ == end_ || *p_ != ':') return nullptr;
        ++p_;
        json& slot = object.get_ref<json::object_t&>()[key_];
        slot = json();
        return &slot;
    }

    bool scalar(json& out) {
        switch (*p_) {
            case '"': {
                ++p_;
                out = json(json::value_t::string);
                return string(out.get_ref<std::string&>());
            }
            case 't': return literal("true", out, json(true));
            case 'f': return literal("false", out, json(false));
            case 'n': return literal("null", out, json(nullptr));
            default: return number(out);
        }
    }

    bool literal(const char* word, json& out, json value) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        out = std::move(value);
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool number(json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !isDigit(*p_)) return false;
        // The digits are gathered as they go by, for the exact fast cases below.
        std::uint64_t mantissa = 0;
        int significant = 0;  // digits gathered, leading zeros not counted
        auto gather = [&](char d) {
            if (significant == 0 && d == '0') return;
            if (++significant <= 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(d - '0');
        };
        if (*p_ == '0') ++p_;
        else
            while (p_ != end_ && isDigit(*p_)) gather(*p_++);
        int exponent = 0;  // of ten, applied to the mantissa
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) {
                gather(*p_++);
                if (significant <= 19) --exponent;
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            bool minus = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) minus = *p_++ == '-';
            if (p_ == end_ || !isDigit(*p_)) return false;
            int e = 0;
            while (p_ != end_ && isDigit(*p_)) {
                if (e < 100000) e = e * 10 + (*p_ - '0');
                ++p_;
            }
            exponent += minus ? -e : e;
        }
        if (integral && significant <= 18) {
            // Exact in 64 bits: what strtoll / strtoull give.
            if (negative) out = -static_cast<std::int64_t>(mantissa);
            else out = mantissa;
            return true;
        }
        // A mantissa and a power of ten that are both exact doubles: one division or product,
        // rounded once, is the correctly rounded value strtod gives.
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (!integral && significant <= 19 && mantissa <= (std::uint64_t(1) << 53) && exponent >= -22 &&
            exponent <= 22) {
            double v = static_cast<double>(mantissa);
            v = exponent < 0 ? v / kPowers[-exponent] : v * kPowers[exponent];
            out = negative ? -v : v;
            return true;  // finite: at most 2^53 times 1e22
        }
        // Everything else as the library reads it: strtoull / strtoll, and strtod (with the
        // locale's decimal point) when the integer does not fit or is not one.
        char small[64];
        std::string large;
        const std::size_t len = static_cast<std::size_t>(p_ - start);
        char* buf = small;
        if (len + 1 > sizeof small) {
            large.assign(len + 1, '\0');
            buf = large.data();
        }
        std::memcpy(buf, start, len);
        buf[len] = '\0';
        char* endp = nullptr;
        if (integral) {
            errno = 0;
            if (negative) {
                const long long x = std::strtoll(buf, &endp, 10);
                if (errno == 0) {
                    out = static_cast<std::int64_t>(x);
                    return true;
                }
            } else {
                const unsigned long long x = std::strtoull(buf, &endp, 10);
                if (errno == 0) {
                    out = static_cast<std::uint64_t>(x);
                    return true;
                }
            }
        }
        if (point_ != '.')
            for (std::size_t i = 0; i < len; ++i)
                if (buf[i] == '.') buf[i] = point_;
        const double v = std::strtod(buf, &endp);
        if (!std::isfinite(v)) return false;  // overflowed: the library refuses the text
        out = v;
        return true;
    }

    static char decimalPoint() {
        const std::lconv* loc = std::localeconv();
        return loc && loc->decimal_point && *loc->decimal_point ? *loc->decimal_point : '.';
    }

    /// The rest of a string whose opening quote has been read, into OUT.
    bool string(std::string& out) {
        // Plain ASCII without escapes, the usual case, is taken whole.
        const char* s = p_;
        while (s != end_) {
            const auto u = static_cast<unsigned char>(*s);
            if (u == '"' || u == '\\' || u < 0x20 || u >= 0x80) break;
            ++s;
        }
        out.assign(p_, s);
        p_ = s;
        while (p_ != end_) {
            const auto u = static_cast<unsigned char>(*p_);
            if (u == '"') {
                ++p_;
                return true;
            }
            if (u < 0x20) return false;
            if (u == '\\') {
                if (!escape(out)) return false;
                continue;
            }
            if (u < 0x80) {
                out.push_back(*p_++);
                continue;
            }
            if (!utf8(out)) return false;
        }
        return false;
    }

    bool escape(std::string& out) {
        ++p_;
        if (p_ == end_) return false;
        const char e = *p_++;
        switch (e) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        long cp = hex4();
        if (cp < 0) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by its low one.
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            const long low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        appendUtf8(out, static_cast<std::uint32_t>(cp));
        return true;
    }

    long hex4() {
        if (end_ - p_ < 4) return -1;
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return -1;
            v = v * 16 + d;
        }
        return v;
    }

    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    /// One UTF-8 sequence of two to four bytes, well formed (no overlong forms, no surrogates,
    /// nothing past U+10FFFF), copied to OUT.
    bool utf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(*p_);
        int more;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) more = 1;
        else if (lead == 0xE0) more = 2, lo = 0xA0;
        else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) more = 2;
        else if (lead == 0xED) more = 2, hi = 0x9F;
        else if (lead == 0xF0) more = 3, lo = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) more = 3;
        else if (lead == 0xF4) more = 3, hi = 0x8F;
        else return false;
        if (end_ - p_ <= more) return false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
        }
        out.append(p_, static_cast<std::size_t>(more + 1));
        p_ += more + 1;
        return true;
    }

    const char* p_;
    const char* end_;
    const char point_ = decimalPoint();
    std::string key_;
};

}  // namespace

json readJson(std::string_view text) {
    json out;
    Reader reader(text);
    if (!reader.read(out)) return json(json::value_t::discarded);
    return out;
}

}  // namespace engine
