#include "engine/KeptExpansions.h"

#include <algorithm>

const KeptExpansions::Entry* KeptExpansions::Find(std::string_view text, const Conditions& conditions) const {
    for (const Entry& entry : entries_)
        if (entry.used && entry.text == text && entry.conditions == conditions) return &entry;
    return nullptr;
}

void KeptExpansions::Keep(std::string_view text, std::string_view expansion, const Conditions& conditions,
                          KeptWork work) {
    if (!MayKeep(text) || expansion.size() > kLongestExpansion) return;
    Entry& entry = entries_[nextEntry_];
    nextEntry_ = (nextEntry_ + 1) % entries_.size();
    entry.text = text;
    entry.expansion = expansion;
    entry.conditions = conditions;
    entry.work = work;
    entry.used = true;
}

const KeptDecisions::Entry* KeptDecisions::Find(std::string_view opener,
                                                const VariableReadMemo::Moment& reads,
                                                const NumberFormats& formats) const {
    for (const Entry& entry : entries_)
        if (entry.used && entry.opener == opener && entry.reads == reads &&
            std::equal(formats.begin(), formats.end(), entry.formats.begin()))
            return &entry;
    return nullptr;
}

void KeptDecisions::Keep(std::string_view opener, const VariableReadMemo::Moment& reads,
                         const NumberFormats& formats, KeptWork work, bool held) {
    if (!MayKeep(opener)) return;
    Entry& entry = entries_[nextEntry_];
    nextEntry_ = (nextEntry_ + 1) % entries_.size();
    entry.opener = opener;
    entry.reads = reads;
    std::copy(formats.begin(), formats.end(), entry.formats.begin());
    entry.work = work;
    entry.held = held;
    entry.used = true;
}
