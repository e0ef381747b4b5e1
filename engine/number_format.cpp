// Number formatting: the digits shown are the exact digits of the double's value, rounded half up
// at the last place shown, found by integer arithmetic on its mantissa and exponent and written
// from the table DIGITS in the current base. Only the scientific exponent is found in 80-bit
// extended precision (long double on x86-64).
#include "number_format.h"

#include "calc_state.h"
#include "frontend_api.h"

#include <bit>
#include <cmath>
#include <cstdint>

// The base to the power 36, each the double nearest to its 10-digit literal.
const double FIX_UPPER[4] = {6.871947674e+10, 3.245185537e+32, 1e+36, 2.23007452e+43};

// Row k >= 2 is the base to the power -(k - 1), each the double nearest to its 10-digit literal.
const double FIX_LOWER[10][4] = {
    {1, 1, 1, 1},
    {1, 1, 1, 1},
    {0.5, 0.125, 0.1, 0.0625},
    {0.25, 0.015625, 0.01, 0.00390625},
    {0.125, 0.001953125, 0.001, 0.000244140625},
    {0.0625, 0.000244140625, 0.0001, 1.525878906e-05},
    {0.03125, 3.051757813e-05, 1e-05, 9.536743164e-07},
    {0.015625, 3.814697266e-06, 1e-06, 5.960464478e-08},
    {0.0078125, 4.768371582e-07, 1e-07, 3.725290298e-09},
    {0.00390625, 5.960464478e-08, 1e-08, 2.328306437e-10},
};

namespace {

using Word = std::uint64_t;
using DoubleWord = unsigned __int128;

// A text being written into a fixed field; characters beyond the field are dropped.
struct TextOut {
    char* text;
    int size;
    int length;
};

TextOut text_out(char* out, int size) {
    TextOut t{out, size, 0};
    if (size > 0) out[0] = '\0';
    return t;
}

void put(TextOut& t, char c) {
    if (t.length >= t.size - 1) return;
    t.text[t.length++] = c;
    t.text[t.length] = '\0';
}

int held_accuracy(int a) {
    if (a < 0) return 0;
    if (a > 9) return 9;
    return a;
}

int held_base(int base) { return base >= BASE_BIN && base <= BASE_HEX ? base : BASE_DEC; }

int current_accuracy() { return held_accuracy(calc.accuracy); }

// The display now holds a finished number: the next digit starts a new one.
void mark_finished() {
    calc.new_entry = 1;
    calc.point_typed = 0;
    calc.exponent_entry = 0;
}

// ---- Exact integers -------------------------------------------------------------------------

// An unsigned integer of up to WIDE_WORDS 64-bit words, least significant first. The largest one
// met is a double's 53-bit mantissa times 10 to the power 334 (the smallest double in scientific
// notation at accuracy 9), 1163 bits; a result that would not fit loses its top words.
constexpr int WIDE_WORDS = 20;
struct Wide {
    Word word[WIDE_WORDS];
    int used;  // words in use; the top one is not 0
};

constexpr void wide_set(Wide& w, Word v) {
    w.word[0] = v;
    w.used = v != 0 ? 1 : 0;
}

constexpr void wide_trim(Wide& w) {
    while (w.used > 0 && w.word[w.used - 1] == 0) w.used = w.used - 1;
}

constexpr void wide_multiply(Wide& w, Word m) {
    Word carry = 0;
    for (int i = 0; i < w.used; i++) {
        const DoubleWord p = static_cast<DoubleWord>(w.word[i]) * m + carry;
        w.word[i] = static_cast<Word>(p);
        carry = static_cast<Word>(p >> 64);
    }
    if (carry != 0 && w.used < WIDE_WORDS) w.word[w.used++] = carry;
    wide_trim(w);
}

void wide_add_word(Wide& w, Word v) {
    for (int i = 0; i < w.used && v != 0; i++) {
        w.word[i] = w.word[i] + v;
        v = w.word[i] < v ? 1 : 0;
    }
    if (v != 0 && w.used < WIDE_WORDS) w.word[w.used++] = v;
}

void wide_add(Wide& w, const Wide& b) {
    Word carry = 0;
    int i = 0;
    for (; i < b.used || (carry != 0 && i < w.used); i++) {
        const Word x = i < w.used ? w.word[i] : 0;
        const Word y = i < b.used ? b.word[i] : 0;
        const Word sum = x + y + carry;
        carry = (sum < x || (carry != 0 && sum == x)) ? 1 : 0;
        w.word[i] = sum;
    }
    if (i > w.used) w.used = i;
    if (carry != 0 && w.used < WIDE_WORDS) w.word[w.used++] = carry;
    wide_trim(w);
}

// w = w - b; b is not greater than w.
void wide_subtract(Wide& w, const Wide& b) {
    Word borrow = 0;
    for (int i = 0; i < w.used && (i < b.used || borrow != 0); i++) {
        const Word y = i < b.used ? b.word[i] : 0;
        const Word x = w.word[i];
        w.word[i] = x - y - borrow;
        borrow = (x < y || (borrow != 0 && x == y)) ? 1 : 0;
    }
    wide_trim(w);
}

int wide_compare(const Wide& a, const Wide& b) {
    if (a.used != b.used) return a.used < b.used ? -1 : 1;
    for (int i = a.used - 1; i >= 0; i--)
        if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
    return 0;
}

int wide_bit_length(const Wide& w) {
    if (w.used == 0) return 0;
    return 64 * (w.used - 1) + std::bit_width(w.word[w.used - 1]);
}

// `count` bits (at most 64) of w from bit `from` on.
Word wide_bits(const Wide& w, int from, int count) {
    const int i = from / 64, shift = from % 64;
    if (i >= w.used) return 0;
    Word v = w.word[i] >> shift;
    if (shift != 0 && i + 1 < w.used) v = v | w.word[i + 1] << (64 - shift);
    return count >= 64 ? v : v & ((Word{1} << count) - 1);
}

void wide_shift_left(Wide& w, int bits) {
    if (w.used == 0 || bits <= 0) return;
    const int words = bits / 64, shift = bits % 64;
    int used = w.used + words + 1;
    if (used > WIDE_WORDS) used = WIDE_WORDS;
    for (int i = used - 1; i >= 0; i--) {
        const int from = i - words;
        const Word high = from >= 0 && from < w.used ? w.word[from] : 0;
        const Word low = from - 1 >= 0 && from - 1 < w.used ? w.word[from - 1] : 0;
        w.word[i] = shift == 0 ? high : (high << shift | low >> (64 - shift));
    }
    w.used = used;
    wide_trim(w);
}

// w / 2^bits, cut to an integer.
void wide_shift_right(Wide& w, int bits) {
    if (bits <= 0) return;
    const int words = bits / 64, shift = bits % 64;
    if (words >= w.used) {
        w.used = 0;
        return;
    }
    const int used = w.used - words;
    for (int i = 0; i < used; i++) {
        const Word low = w.word[i + words];
        const Word high = i + words + 1 < w.used ? w.word[i + words + 1] : 0;
        w.word[i] = shift == 0 ? low : (low >> shift | high << (64 - shift));
    }
    w.used = used;
    wide_trim(w);
}

// w / 2^bits rounded half up: the bit below the cut carries into the rest.
void wide_round_shift_right(Wide& w, int bits) {
    if (bits <= 0) return;
    const Word half = wide_bits(w, bits - 1, 1);
    wide_shift_right(w, bits);
    wide_add_word(w, half);
}

// w = w / d cut to an integer; returns the remainder. Half a word at a time, so that no
// double-word division (a call into the compiler's run-time library) is needed.
std::uint32_t wide_divide(Wide& w, std::uint32_t d) {
    Word remainder = 0;
    for (int i = w.used - 1; i >= 0; i--) {
        const Word high = (remainder << 32 | w.word[i] >> 32);
        const Word low = ((high % d) << 32 | (w.word[i] & 0xffffffffu));
        w.word[i] = (high / d) << 32 | low / d;
        remainder = low % d;
    }
    wide_trim(w);
    return static_cast<std::uint32_t>(remainder);
}

// 10 to the powers 0 to 19, the powers of ten a word holds.
constexpr Word TEN_WORDS[20] = {
    1,                   10,                   100,                   1000,
    10000,               100000,               1000000,               10000000,
    100000000,           1000000000,           10000000000,           100000000000,
    1000000000000,       10000000000000,       100000000000000,       1000000000000000,
    10000000000000000,   100000000000000000,   1000000000000000000,   10000000000000000000u,
};
constexpr bool each_ten_times_the_last(const Word* t, int n) {
    for (int i = 1; i < n; i++)
        if (t[i] != 10 * t[i - 1]) return false;
    return t[0] == 1;
}
static_assert(each_ten_times_the_last(TEN_WORDS, 20), "TEN_WORDS holds 10^0 to 10^19");

// Row i is 10 to the power 19 i; with a word's power below it, every power of ten up to 10^341.
constexpr int TEN_STEPS = 18;
struct TenPowers {
    Wide power[TEN_STEPS];
};

constexpr TenPowers make_ten_powers() {
    TenPowers t{};
    wide_set(t.power[0], 1);
    for (int i = 1; i < TEN_STEPS; i++) {
        t.power[i] = t.power[i - 1];
        wide_multiply(t.power[i], TEN_WORDS[19]);
    }
    return t;
}

constexpr TenPowers TEN_POWERS = make_ten_powers();
static_assert(TEN_POWERS.power[TEN_STEPS - 1].used == 17, "10^323 takes 17 words");
static_assert(19 * (TEN_STEPS - 1) + 18 >= 334, "every power of ten a shown value needs");

// w = w * 10^k, for k up to 341.
void wide_multiply_ten_power(Wide& w, int k) {
    if (k <= 0 || w.used == 0) return;
    if (k % 19 != 0) wide_multiply(w, TEN_WORDS[k % 19]);
    int step = k / 19;
    if (step == 0) return;
    if (step >= TEN_STEPS) step = TEN_STEPS - 1;
    // w times the table's row, word by word.
    const Wide& p = TEN_POWERS.power[step];
    Wide product{};
    for (int i = 0; i < w.used; i++) {
        Word carry = 0;
        int j = 0;
        for (; j < p.used && i + j < WIDE_WORDS; j++) {
            const DoubleWord s = static_cast<DoubleWord>(w.word[i]) * p.word[j] + product.word[i + j] + carry;
            product.word[i + j] = static_cast<Word>(s);
            carry = static_cast<Word>(s >> 64);
        }
        if (i + j < WIDE_WORDS) product.word[i + j] = carry;
    }
    product.used = w.used + p.used < WIDE_WORDS ? w.used + p.used : WIDE_WORDS;
    wide_trim(product);
    w = product;
}

// ---- Rounded digits -------------------------------------------------------------------------

// The digits of a rounded magnitude, most significant first, as values 0 to 15.
struct Digits {
    unsigned char digit[WIDE_WORDS * 64];
    int first;  // index of the leading digit
    int count;  // 0 for a magnitude of 0
};

// Bits of one digit, by NumBase (BIN, OCT, DEC, HEX); 0 for decimal, whose radix is no power of two.
constexpr int DIGIT_BITS[4] = {1, 3, 0, 4};
static_assert(BASE_BIN == 0 && BASE_OCT == 1 && BASE_DEC == 2 && BASE_HEX == 3, "DIGIT_BITS is by NumBase");

// |x| as mantissa * 2^exponent.
void split_double(double x, Word& mantissa, int& exponent) {
    const Word bits = std::bit_cast<Word>(x);
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    mantissa = bits & ((Word{1} << 52) - 1);
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa = mantissa | Word{1} << 52;
        exponent = biased - 1075;
    }
}

// floor(a / b) for a quotient below 2^63, estimated from the leading bits and then made exact.
Word wide_quotient(const Wide& a, const Wide& b) {
    const int la = wide_bit_length(a), lb = wide_bit_length(b);
    if (lb == 0 || la < lb) return 0;
    const Word ta = wide_bits(a, la > 64 ? la - 64 : 0, 64) << (la > 64 ? 0 : 64 - la);
    const Word tb = wide_bits(b, lb > 64 ? lb - 64 : 0, 64) << (lb > 64 ? 0 : 64 - lb);
    long double q = std::ldexp(static_cast<long double>(ta) / static_cast<long double>(tb), la - lb);
    if (q > 9.2e18L) q = 9.2e18L;
    Word n = static_cast<Word>(q);
    // The estimate is off by at most one; each loop runs once at most.
    Wide c = b;
    wide_multiply(c, n);
    for (int i = 0; i < 4 && n > 0 && wide_compare(c, a) > 0; i++) {
        wide_subtract(c, b);
        n = n - 1;
    }
    wide_add(c, b);
    for (int i = 0; i < 4 && wide_compare(c, a) <= 0; i++) {
        wide_add(c, b);
        n = n + 1;
    }
    return n;
}

// The rounded magnitude of rounded_digits when it is sure to fit one word, as for most values
// shown; false otherwise.
bool rounded_word(Word mantissa, int exponent, int bits, int k, Word& n) {
    if (bits != 0) {
        const int shift = exponent + bits * k;
        if (shift > 11) return false;  // the mantissa has 53 bits
        if (shift >= 0) n = mantissa << shift;
        else if (shift < -54) n = 0;
        else n = (mantissa >> -shift) + (mantissa >> (-shift - 1) & 1);
        return true;
    }
    if (k < 0 && exponent < 0) {
        // A value below 2^53 over 10^j: floor(q / 10 + 1/2) = floor((q + 5) / 10) for
        // q = floor(|x| / 10^(j - 1)).
        const int j = -k;
        const Word q = -exponent < 64 ? mantissa >> -exponent : 0;
        n = j - 1 < 20 ? (q / TEN_WORDS[j - 1] + 5) / 10 : 0;
        return true;
    }
    if (k < 0 || k > 19 || exponent > 0 || exponent < -127) return false;
    const DoubleWord p = static_cast<DoubleWord>(mantissa) * TEN_WORDS[k];
    const DoubleWord q = exponent == 0 ? p : (p >> -exponent) + (p >> (-exponent - 1) & 1);
    if (q >> 64 != 0) return false;
    n = static_cast<Word>(q);
    return true;
}

// The rounded magnitude of rounded_digits in the general case.
void rounded_wide(Wide& n, Word mantissa, int exponent, int bits, int k) {
    wide_set(n, mantissa);
    if (bits != 0) {
        const int shift = exponent + bits * k;
        if (shift >= 0) wide_shift_left(n, shift);
        else wide_round_shift_right(n, -shift);
    } else if (k >= 0) {
        wide_multiply_ten_power(n, k);
        if (exponent >= 0) wide_shift_left(n, exponent);
        else wide_round_shift_right(n, -exponent);
    } else {
        // An integer (exponent >= 0 here) over 10^j: floor((2|x| + 10^j) / (2 10^j)).
        wide_shift_left(n, exponent + 1);
        Wide d;
        wide_set(d, 1);
        wide_multiply_ten_power(d, -k);
        wide_add(n, d);
        wide_shift_left(d, 1);
        wide_set(n, wide_quotient(n, d));
    }
}

// The digits of |x| / base^e, rounded half up at the accuracy-th place after the point: those of
// the integer nearest to |x| * base^(accuracy - e), a half going up.
void rounded_digits(Digits& out, double x, int base, int accuracy, int e) {
    Word mantissa = 0;
    int exponent = 0;
    split_double(x, mantissa, exponent);
    const int k = accuracy - e;
    const int bits = DIGIT_BITS[base];
    const int end = WIDE_WORDS * 64;
    int p = end;
    Word v = 0;
    if (!rounded_word(mantissa, exponent, bits, k, v)) {
        Wide n;
        rounded_wide(n, mantissa, exponent, bits, k);
        if (bits != 0) {
            const int count = (wide_bit_length(n) + bits - 1) / bits;
            for (int i = 0; i < count; i++) out.digit[--p] = static_cast<unsigned char>(wide_bits(n, i * bits, bits));
        } else {
            while (n.used > 1) {
                std::uint32_t chunk = wide_divide(n, 1000000000);
                for (int i = 0; i < 9; i++) {
                    out.digit[--p] = static_cast<unsigned char>(chunk % 10);
                    chunk = chunk / 10;
                }
            }
            v = n.used != 0 ? n.word[0] : 0;
        }
    }
    if (bits != 0) {
        for (; v != 0; v = v >> bits) out.digit[--p] = static_cast<unsigned char>(v & ((Word{1} << bits) - 1));
    } else {
        for (; v != 0; v = v / 10) out.digit[--p] = static_cast<unsigned char>(v % 10);
    }
    out.first = p;
    out.count = end - p;
}

// The fixed text of the rounded digits d (accuracy of them after the point): "0" when the
// rounded magnitude is below 1; at most budget - 2 digits, those past them cut.
void put_fixed(TextOut& t, const Digits& d, int accuracy, int budget) {
    int n = d.count - accuracy;  // integer digits
    int zeros = 0;               // fraction zeros before the first digit
    if (n <= 0) {
        put(t, '0');
        budget = budget - 1;
        zeros = -n;
        n = 0;
    }
    int count = n + accuracy;
    if (count >= budget - 1) count = budget - 2;
    for (int i = 0; i < count; i++) {
        n = n - 1;
        if (n == -1) put(t, '.');
        put(t, DIGITS[i < zeros ? 0 : d.digit[d.first + i - zeros]]);
    }
}

// The exponent of scientific notation: |x| scaled into [1, base) in extended precision.
int scientific_exponent(double x, int base) {
    const int radix = RADIX[base];
    long double v = x < 0 ? -static_cast<long double>(x) : static_cast<long double>(x);
    int e = 0;
    if (v == 0) return 0;
    const long double p = POWERS[10][base];
    const long double r = 1.0L / p;
    while (v >= p) {
        e = e + 10;
        v = v * r;
    }
    while (v >= radix) {
        e = e + 1;
        v = v / radix;
    }
    while (v < r) {
        e = e - 10;
        v = v * p;
    }
    while (v < 1) {
        e = e - 1;
        v = v * radix;
    }
    return e;
}

char value_text[TEXT_SIZE];

bool is_showable(double x) { return x * 0 == 0; }

// A value that is not finite has no digits; the renderers only name it.
bool write_if_not_finite(TextOut& t, double x) {
    if (is_showable(x)) return false;
    for (const char* p = "Error"; *p != '\0'; p++) put(t, *p);
    return true;
}

// Fixed notation of x, whose rounded digits are d (accuracy of them after the point), into out.
int write_fixed(char* out, int size, double x, const Digits& d, int accuracy, int budget) {
    TextOut t = text_out(out, size);
    if (x < 0) put(t, '-');
    put_fixed(t, d, accuracy, budget);
    return t.length;
}

int write_scientific(char* out, int size, double x, int base, int accuracy) {
    TextOut t = text_out(out, size);
    if (write_if_not_finite(t, x)) return t.length;
    const int radix = RADIX[base];
    int e = scientific_exponent(x, base);
    Digits d;
    rounded_digits(d, x, base, accuracy, e);
    // The rounding can carry the mantissa up to the base ("10.00"); the exponent stays.
    if (x < 0) put(t, '-');
    put_fixed(t, d, accuracy, 26);
    put(t, 'e');
    if (e < 0) {
        put(t, '-');
        e = -e;
    } else {
        put(t, '+');
    }
    if (base == BASE_BIN && e >= 8) {
        // Every binary digit of the exponent, most significant first.
        int top = 1;
        while (top <= e / 2) top = top * 2;
        for (; top >= 1; top = top / 2) put(t, DIGITS[(e / top) % 2]);
    } else {
        const int q = radix * radix;
        if (e / q != 0) put(t, DIGITS[e / q]);
        e = e % q;
        put(t, DIGITS[e / radix]);
        put(t, DIGITS[e % radix]);
    }
    return t.length;
}

}  // namespace

int format_fixed(char* out, int size, double x, int budget) {
    TextOut t = text_out(out, size);
    if (!write_if_not_finite(t, x)) {
        Digits d;
        rounded_digits(d, x, current_base(), current_accuracy(), 0);
        t.length = write_fixed(out, size, x, d, current_accuracy(), budget);
    }
    mark_finished();
    return t.length;
}

int format_scientific(char* out, int size, double x) {
    const int length = write_scientific(out, size, x, current_base(), current_accuracy());
    mark_finished();
    return length;
}

int value_to_text(char* out, int size, double x, int base, int notation, int accuracy) {
    base = held_base(base);
    accuracy = held_accuracy(accuracy);
    if (!is_showable(x)) return write_scientific(out, size, x, base, accuracy);
    const double m = x < 0 ? -x : x;
    if (notation == NOTATION_SCI || (m != 0 && (m > FIX_UPPER[base] || m < FIX_LOWER[accuracy][base])))
        return write_scientific(out, size, x, base, accuracy);
    Digits d;
    rounded_digits(d, x, base, accuracy, 0);
    if (d.count - accuracy > FIX_MAX_DIGITS) return write_scientific(out, size, x, base, accuracy);
    return write_fixed(out, size, x, d, accuracy, 32);
}

bool can_show(double x) { return is_showable(x); }

void report_unshowable_value() {
    copy_text(calc.display, "Error");
    // The display text is what the display shows, also when the register window met the value.
    show_item(ITEM_DISPLAY, calc.display);
    calc.error = 1;
    show_item(ITEM_OP, "CLR");
}

const char* format_value(double x) {
    value_to_text(value_text, TEXT_SIZE, x, current_base(), calc.notation, calc.accuracy);
    if (!can_show(x)) report_unshowable_value();
    mark_finished();
    return value_text;
}

void show_value(double x) {
    if (calc.error != 0) return;
    copy_text(calc.display, format_value(x));
    show_item(ITEM_DISPLAY, calc.display);
}
