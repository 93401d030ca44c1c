#pragma once

// A new user finds a data source at once: on a start where the user has no ODBC data source at all, a small
// SQLite database of customers, products and orders is made in the user's data folder and registered as
// the user data source "VessaSample", whose stored settings ask for no login. That the sample was offered
// is remembered, so a user who removes it does not get it back; so is a start that found data sources, so
// that no later start lists them again for the offer.

#include <QString>

inline constexpr char kSampleDataSourceName[] = "VessaSample";

// $XDG_DATA_HOME/vessa3/VessaSample.db (~/.local/share when XDG_DATA_HOME is not set).
QString SampleDatabasePath();

// Makes and registers the sample when the user has no data source and was never offered one; true when it
// was made now. Once it was offered, or a start found data sources, it lists none. A failure leaves no data
// source, no file and nothing remembered, so the next start tries again.
bool OfferSampleDataSource();
