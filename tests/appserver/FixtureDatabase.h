#pragma once

#include <QString>

// A small hand-made database for the method tests (branches 0001 and 0002, five
// companies, a handful of legs with known loads and forecasts around March 2024).
void createFixtureDatabase(const QString& file);

// Rows of a table counted through a fresh connection of the calling thread.
int countRows(const QString& file, const QString& table);

// Runs one statement on the file (for tests that break or age the data).
void execOnFixture(const QString& file, const QString& sql);
