#pragma once
// TWCONFIG's main program: the start checks, the block loaded or created, the main
// screen and its six-entry menu, and the block written back on Esc.

#include <cstdint>
#include "shared/config_block.h"
#include "shared/text.h"

// The settings being edited, for the whole run.
extern ConfigBlock config;
extern bool block_existed;
extern std::uint8_t menu_index;

// The whole run, from the start checks to the end of the program; does not return.
[[noreturn]] void twconfig_program();

[[noreturn]] void show_fatal_message(const Text& message);
void draw_main_frame();
void draw_main_item(std::uint8_t n, bool highlighted);
// Help text n of screen 1 (main menu) or 2 (text options) at (10, 20); others show nothing.
void show_help(std::uint8_t screen, std::uint8_t n);
void show_welcome();
void main_menu();
