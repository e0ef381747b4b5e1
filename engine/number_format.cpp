// Number formatting: every digit is written by the program's own arithmetic in 80-bit extended
// precision (long double on x86-64), from the table DIGITS, in the current base.
#include "number_format.h"

#include "calc_state.h"
#include "frontend_api.h"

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

void put_digit(TextOut& t, int d, int radix) {
    if (d < 0) d = 0;
    if (d > radix - 1) d = radix - 1;
    put(t, DIGITS[d]);
}

int current_accuracy() {
    int a = calc.accuracy;
    if (a < 0) return 0;
    if (a > 9) return 9;
    return a;
}

// The display now holds a finished number: the next digit starts a new one.
void mark_finished() {
    calc.new_entry = 1;
    calc.point_typed = 0;
    calc.exponent_entry = 0;
}

// |x| rounded half up at the last place shown, as format_fixed rounds it.
long double rounded_magnitude(double x, int base, int accuracy) {
    long double m = x < 0 ? -static_cast<long double>(x) : static_cast<long double>(x);
    return m + 0.5L / static_cast<long double>(POWERS[accuracy][base]);
}

// Number of integer digits format_fixed writes for the rounded magnitude v.
int integer_digits(long double v, int base) {
    if (v < 1) return 0;
    int n = 0;
    do {
        v = v / RADIX[base];
        n = n + 1;
    } while (v >= 1);
    return n;
}

char value_text[TEXT_SIZE];

// A value that is not finite has no digits; format_value reports it, the renderers only name it.
bool write_if_not_finite(TextOut& t, double x) {
    if (x * 0 == 0) return false;
    for (const char* p = "Error"; *p != '\0'; p++) put(t, *p);
    mark_finished();
    return true;
}

}  // namespace

int format_fixed(char* out, int size, double x, int budget) {
    TextOut t = text_out(out, size);
    if (write_if_not_finite(t, x)) return t.length;
    const int base = current_base();
    const int accuracy = current_accuracy();
    const int radix = RADIX[base];
    if (x < 0) put(t, '-');
    long double v = rounded_magnitude(x, base, accuracy);
    int n = 0;
    if (v < 1) {
        put(t, '0');
        budget = budget - 1;
    } else {
        do {
            v = v / radix;
            n = n + 1;
        } while (v >= 1);
    }
    int count = n + accuracy;
    if (count >= budget - 1) count = budget - 2;
    for (int i = 0; i < count; i++) {
        n = n - 1;
        if (n == -1) put(t, '.');
        v = v * radix;
        int d = static_cast<int>(v);
        put_digit(t, d, radix);
        v = v - d;
    }
    mark_finished();
    return t.length;
}

int format_scientific(char* out, int size, double x) {
    TextOut t = text_out(out, size);
    if (write_if_not_finite(t, x)) return t.length;
    const int base = current_base();
    const int radix = RADIX[base];
    if (x < 0) put(t, '-');
    long double v = x < 0 ? -static_cast<long double>(x) : static_cast<long double>(x);
    int e = 0;
    if (v != 0) {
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
    }
    if (t.length < t.size - 1)
        t.length += format_fixed(t.text + t.length, t.size - t.length, static_cast<double>(v), 26);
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
        for (; top >= 1; top = top / 2) put_digit(t, (e / top) % 2, radix);
    } else {
        const int q = radix * radix;
        if (e / q != 0) put_digit(t, e / q, radix);
        e = e % q;
        put_digit(t, e / radix, radix);
        put_digit(t, e % radix, radix);
    }
    mark_finished();
    return t.length;
}

const char* format_value(double x) {
    if (x * 0 != 0) {
        copy_text(calc.display, "Error");
        // The display text is what the display shows, also when the register window met the value.
        show_item(ITEM_DISPLAY, calc.display);
        calc.error = 1;
        mark_finished();
        show_item(ITEM_OP, "CLR");
        return "Error";
    }
    const int base = current_base();
    const int accuracy = current_accuracy();
    if (calc.notation == NOTATION_SCI) {
        format_scientific(value_text, TEXT_SIZE, x);
        return value_text;
    }
    const double m = x < 0 ? -x : x;
    if (m != 0 && (m > FIX_UPPER[base] || m < FIX_LOWER[accuracy][base] ||
                   integer_digits(rounded_magnitude(x, base, accuracy), base) > FIX_MAX_DIGITS)) {
        format_scientific(value_text, TEXT_SIZE, x);
        return value_text;
    }
    format_fixed(value_text, TEXT_SIZE, x, 32);
    return value_text;
}

void show_value(double x) {
    if (calc.error != 0) return;
    copy_text(calc.display, format_value(x));
    show_item(ITEM_DISPLAY, calc.display);
}
