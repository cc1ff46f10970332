// The Windows console's key events become the bytes a POSIX terminal sends,
// and the keyboard code turns those into the PC's key codes, as it does for
// a terminal. Built and run in the Windows build only.
#include "host/win32/console_keys.h"

#include "platform/console.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

KEY_EVENT_RECORD key_event(WORD virtual_key, wchar_t unit, DWORD state = 0, WORD repeat = 1,
                           BOOL down = TRUE) {
    KEY_EVENT_RECORD key{};
    key.bKeyDown = down;
    key.wRepeatCount = repeat;
    key.wVirtualKeyCode = virtual_key;
    key.uChar.UnicodeChar = unit;
    key.dwControlKeyState = state;
    return key;
}

std::string bytes_of(const KEY_EVENT_RECORD& key) {
    std::string out;
    append_key_event(out, key);
    return out;
}

// Keys without a character: their sequence, and the PC key code read_key
// gives for it after the 0.
TEST(TerminalWin32, KeysWithoutACharacterGetTheirPcCodes) {
    const struct {
        WORD virtual_key;
        DWORD state;
        const char* bytes;
        int code;
    } keys[] = {
        {VK_UP, 0, "\x1b[A", 72},
        {VK_DOWN, 0, "\x1b[B", 80},
        {VK_RIGHT, 0, "\x1b[C", 77},
        {VK_LEFT, 0, "\x1b[D", 75},
        {VK_HOME, 0, "\x1b[H", 71},
        {VK_END, 0, "\x1b[F", 79},
        {VK_INSERT, 0, "\x1b[2~", 82},
        {VK_DELETE, 0, "\x1b[3~", 83},
        {VK_PRIOR, 0, "\x1b[5~", 73},
        {VK_NEXT, 0, "\x1b[6~", 81},
        {VK_F1, 0, "\x1bOP", 59},
        {VK_F4, 0, "\x1bOS", 62},
        {VK_F5, 0, "\x1b[15~", 63},
        {VK_F10, 0, "\x1b[21~", 68},
        {VK_F11, 0, "\x1b[23~", 133},
        {VK_F12, 0, "\x1b[24~", 134},
        {VK_TAB, SHIFT_PRESSED, "\x1b[Z", 15},
    };
    for (const auto& k : keys) {
        const wchar_t unit = k.virtual_key == VK_TAB ? L'\t' : L'\0';
        const std::string bytes = bytes_of(key_event(k.virtual_key, unit, k.state));
        EXPECT_EQ(bytes, k.bytes) << k.code;
        console_start_in_memory(bytes);
        EXPECT_EQ(read_key(), 0) << k.code;
        EXPECT_EQ(read_key(), k.code) << k.code;
    }
}

TEST(TerminalWin32, CharactersComeAsUtf8) {
    EXPECT_EQ(bytes_of(key_event('A', L'a')), "a");
    EXPECT_EQ(bytes_of(key_event(VK_RETURN, L'\r')), "\r");
    EXPECT_EQ(bytes_of(key_event(VK_TAB, L'\t')), "\t");
    EXPECT_EQ(bytes_of(key_event('C', 3, LEFT_CTRL_PRESSED)), "\x03"); // Ctrl-C in raw mode
    EXPECT_EQ(bytes_of(key_event(0, L'\u00e9')), "\xc3\xa9");
    EXPECT_EQ(bytes_of(key_event('X', L'x', 0, 3)), "xxx");
    // A character beyond the 16-bit range comes in two events.
    std::string out;
    append_key_event(out, key_event(0, static_cast<wchar_t>(0xD83D)));
    EXPECT_EQ(out, "");
    append_key_event(out, key_event(0, static_cast<wchar_t>(0xDE00)));
    EXPECT_EQ(out, "\xf0\x9f\x98\x80");
}

TEST(TerminalWin32, ReleasesAndModifiersGiveNothing) {
    EXPECT_EQ(bytes_of(key_event('A', L'a', 0, 1, FALSE)), "");
    EXPECT_EQ(bytes_of(key_event(VK_SHIFT, 0, SHIFT_PRESSED)), "");
    EXPECT_EQ(bytes_of(key_event(VK_CONTROL, 0, LEFT_CTRL_PRESSED)), "");
    EXPECT_EQ(bytes_of(key_event(VK_MENU, 0, LEFT_ALT_PRESSED)), "");
}

} // namespace
