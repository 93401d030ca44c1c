/*
 * Takes the next free place for a scope word's store and key, and drops the word when the places
 * are used up.
 */
#include "engine/ScopeResolutions.h"

void ScopeResolutions::Keep(std::string_view scope, VariableStore* store, const CText& key) {
    if (count_ == kMostKept) return;
    // Forget resets just the count, so the place may hold an old entry; all its fields are
    // therefore written.
    Kept& kept = kept_[count_++];
    kept.scope = scope;
    kept.resolution.store = store;
    kept.resolution.key = key;
}
