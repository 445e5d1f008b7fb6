#include "x11_key_map.h"

#include "hotkey_display.h"

#include <array>

namespace X11KeyMap {

namespace {

struct KeyPair {
    uint16_t virtualKey;
    uint8_t evdev;
};

// Apple virtual key code -> Linux evdev code of the key at the same position. Keys of PC
// keyboards that Apple has no code for take codes from 128 up.
constexpr std::array<KeyPair, 126> keyPairs{{
    {0, 30},   {1, 31},   {2, 32},   {3, 33},   {4, 35},   {5, 34},   {6, 44},   {7, 45},
    {8, 46},   {9, 47},   {10, 86},  {11, 48},  {12, 16},  {13, 17},  {14, 18},  {15, 19},
    {16, 21},  {17, 20},  {18, 2},   {19, 3},   {20, 4},   {21, 5},   {22, 7},   {23, 6},
    {24, 13},  {25, 10},  {26, 8},   {27, 12},  {28, 9},   {29, 11},  {30, 27},  {31, 24},
    {32, 22},  {33, 26},  {34, 23},  {35, 25},  {36, 28},  {37, 38},  {38, 36},  {39, 40},
    {40, 37},  {41, 39},  {42, 43},  {43, 51},  {44, 53},  {45, 49},  {46, 50},  {47, 52},
    {48, 15},  {49, 57},  {50, 41},  {51, 14},  {53, 1},
    // Modifier keys: a recorder may report one as the key of a combination.
    {54, 126}, {55, 125}, {56, 42},  {57, 58},  {58, 56},  {59, 29},  {60, 54},  {61, 100},
    {62, 97},
    // Keypad, media and the extra function keys.
    {64, 187}, {65, 83},  {67, 55},  {69, 78},  {71, 69},  {72, 115}, {73, 114}, {74, 113},
    {75, 98},  {76, 96},  {78, 74},  {79, 188}, {80, 189}, {81, 117}, {82, 82},  {83, 79},
    {84, 80},  {85, 81},  {86, 75},  {87, 76},  {88, 77},  {89, 71},  {90, 190}, {91, 72},
    {92, 73},
    // Japanese keyboards.
    {93, 124}, {94, 89},  {95, 121}, {102, 123}, {104, 122},
    // Function keys, navigation block and arrows.
    {96, 63},  {97, 64},  {98, 65},  {99, 61},  {100, 66}, {101, 67}, {103, 87}, {105, 183},
    {106, 186}, {107, 184}, {109, 68}, {110, 127}, {111, 88}, {113, 185}, {114, 110},
    {115, 102}, {116, 104}, {117, 111}, {118, 62}, {119, 107}, {120, 60}, {121, 109},
    {122, 59}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
    // Print, Pause, Scroll Lock and F21-F24.
    {128, 99}, {129, 119}, {130, 70}, {131, 191}, {132, 192}, {133, 193}, {134, 194},
}};

constexpr uint8_t evdevToX11 = 8;

} // namespace

std::optional<uint8_t> x11KeyCode(uint16_t virtualKeyCode)
{
    for (const KeyPair& pair : keyPairs) {
        if (pair.virtualKey == virtualKeyCode)
            return uint8_t(pair.evdev + evdevToX11);
    }
    return std::nullopt;
}

std::optional<uint16_t> virtualKeyCode(uint8_t x11KeyCode)
{
    for (const KeyPair& pair : keyPairs) {
        if (pair.evdev + evdevToX11 == x11KeyCode)
            return pair.virtualKey;
    }
    return std::nullopt;
}

uint16_t x11Modifiers(uint32_t carbonMask)
{
    uint16_t mask = 0;
    if (carbonMask & HotkeyDisplay::shiftKey)
        mask |= shiftMask;
    if (carbonMask & HotkeyDisplay::controlKey)
        mask |= controlMask;
    if (carbonMask & HotkeyDisplay::optionKey)
        mask |= mod1Mask;
    if (carbonMask & HotkeyDisplay::cmdKey)
        mask |= mod4Mask;
    return mask;
}

} // namespace X11KeyMap
