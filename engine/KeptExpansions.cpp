/*
 * Keeps finished expansions and decided conditions in two rings of four entries. A lookup compares
 * the bytes and everything else the result depended on, so an entry made at an earlier moment of
 * the kept reads stops matching and stays until its slot comes round again; nothing here clears
 * it.
 */
#include "engine/KeptExpansions.h"

#include <algorithm>

const KeptExpansions::Entry* KeptExpansions::Find(std::string_view text, const Conditions& conditions) const {
    return entries_.Find(
        [&](const Entry& entry) { return entry.text == text && entry.conditions == conditions; });
}

void KeptExpansions::Keep(std::string_view text, std::string_view expansion, const Conditions& conditions,
                          KeptWork work) {
    // Checked before Renew, which already gives up the oldest entry. Both limits are inclusive:
    // 256 bytes of text are kept, 257 are not.
    if (!MayKeep(text) || expansion.size() > kLongestExpansion) return;
    Entry& entry = entries_.Renew();
    entry.text = text;
    entry.expansion = expansion;
    entry.conditions = conditions;
    entry.work = work;
}

const KeptDecisions::Entry* KeptDecisions::Find(std::string_view opener,
                                                const VariableReadMemo::Moment& reads,
                                                const NumberFormats& formats) const {
    return entries_.Find([&](const Entry& entry) {
        return entry.opener == opener && entry.reads == reads &&
               std::equal(formats.begin(), formats.end(), entry.formats.begin());
    });
}

void KeptDecisions::Keep(std::string_view opener, const VariableReadMemo::Moment& reads,
                         const NumberFormats& formats, KeptWork work, bool held) {
    if (!MayKeep(opener)) return;
    Entry& entry = entries_.Renew();
    entry.opener = opener;
    entry.reads = reads;
    std::copy(formats.begin(), formats.end(), entry.formats.begin());
    entry.work = work;
    entry.held = held;
}
