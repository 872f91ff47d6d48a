#pragma once

#include "platform/Resource.h"

// The program's resource tables: its dialog templates, menus, strings and pictures.
const platform::ResourceTables& NalvoResourceTables();

// Sets the toolkit up for the program (its name, version, style and font) and hands the tables
// to the platform layer; done once, after the QApplication exists and before the first window.
void InitNalvoApplication();
