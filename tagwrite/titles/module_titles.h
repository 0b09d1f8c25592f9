#pragma once
// Titles of tracker modules (XM, S3M, IT, MTM, STM) and of MIDI songs. Each reader
// tests the format's signature and returns the title as stored, up to its first
// NUL (trackers leave old bytes behind it); the empty text when the signature
// does not match or the title is empty. The merge cleans and places it.

#include "shared/text.h"

Text read_xm_title(const Text& path);
Text read_s3m_title(const Text& path);
Text read_it_title(const Text& path);
Text read_mtm_title(const Text& path);
Text read_stm_title(const Text& path);
// The first track name (meta event FF 03) in the first track.
Text read_midi_title(const Text& path);
