// Find and replace over the numbered text properties of one action, with the search engine attached
// for the duration of a find or replace.

#include "model/PropertySearch.h"

#include "model/ModelStatus.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"

namespace {

// Stores text in the property; true when the property took it. A field that cannot hold the text keeps its
// own: only what reads back was stored.
bool StoresProperty(TQuerySpecification& specification, const CText& text, int32_t id, int32_t row) {
    specification.SetProperty(text, id, row);
    CText stored;
    return specification.GetProperty(stored, id, row) == model_status::kOk && stored.Equal(text);
}

// Brackets a run of property writes, however it ends.
class PropertyEdits {
  public:
    explicit PropertyEdits(TQuerySpecification& specification) : specification_(specification) {
        specification_.BeginPropertyEdits();
    }
    ~PropertyEdits() { specification_.EndPropertyEdits(); }
    PropertyEdits(const PropertyEdits&) = delete;
    PropertyEdits& operator=(const PropertyEdits&) = delete;

  private:
    TQuerySpecification& specification_;
};

}  // namespace

void TQuerySpecification::SetSearchEngine(CSearchEngine* engine) {
    searchEngine_ = engine;
}

void TQuerySpecification::ClearSearchEngine() {
    // Forgets the engine without deleting it; until another is set, the searches here return
    // kFailed.
    searchEngine_ = nullptr;
}

int16_t TQuerySpecification::FindInProperties(CActionMatch& match, int32_t id, int32_t row, int32_t start) {
    if (searchEngine_ == nullptr) return model_status::kFailed;
    // An id of 0 asks for a search from the first property on.
    if (id == 0) {
        FirstProperty(id, row);
    } else {
        // An id the action does not have is moved forward to the next valid one. When NextProperty
        // reports a negative status the loop ends, and GetProperty below decides what the caller
        // gets.
        while (!IsValidProperty(id, row) && NextProperty(id, row) >= 0) {
        }
    }
    CText text;
    int16_t status = GetProperty(text, id, row);
    if (status != model_status::kOk) return status;
    if (text.IsEmpty()) {
        // The engine is given the empty text so that it does not go on holding an earlier one; the
        // search then continues as after a text without a match.
        searchEngine_->SetText(text);
        status = model_status::kNoMatch;
    } else {
        status = static_cast<int16_t>(searchEngine_->FindFirst(match, text, start));
    }
    // Set before the search goes on, because FindInNextProperties walks on from the id and row
    // held in match.
    match.SetProperty(id, row);
    if (status == model_status::kNoMatch) status = FindInNextProperties(match, 0);
    return status;
}

int16_t TQuerySpecification::FindInNextProperties(CActionMatch& match, int32_t extra) {
    if (searchEngine_ == nullptr) return model_status::kFailed;
    int16_t status = model_status::kNoMatch;
    // A negative position means that match marks no place in the current text, so the search goes
    // straight to the next property.
    if (match.GetPosition() >= 0) status = static_cast<int16_t>(searchEngine_->FindNext(match, extra));
    // Each round moves one property on and searches its text from the start. A match ends the
    // loop, and so does a failure, including the one NextProperty gives at the end of the walk.
    while (status == model_status::kNoMatch) {
        int32_t id = match.GetPropertyId();
        int32_t row = match.GetRow();
        CText text;
        status = NextProperty(id, row);
        if (status == model_status::kOk) status = GetProperty(text, id, row);
        if (status == model_status::kOk)
            status = static_cast<int16_t>(searchEngine_->FindFirst(match, text, 0));
        match.SetProperty(id, row);
    }
    return status;
}

int16_t TQuerySpecification::ReplaceAllInProperties(CActionMatch& match, int32_t* replaced) {
    if (searchEngine_ == nullptr) return model_status::kFailed;
    ReplaceAllCounts counts;
    const int16_t status = ::ReplaceAllInProperties(*this, *searchEngine_, match, counts);
    // Adds to the caller's number, which must therefore be set beforehand. Matches in refused
    // texts are left out of it.
    if (replaced != nullptr) *replaced += counts.replaced;
    return status;
}

int16_t ReplaceAllInProperties(TQuerySpecification& specification, CSearchEngine& engine, CActionMatch& match,
                               ReplaceAllCounts& counts) {
    // Spans the whole loop, so whichever return is taken ends the edits.
    const PropertyEdits edits(specification);
    for (;;) {
        int16_t status = static_cast<int16_t>(engine.ReplaceAll(match));
        if (status != model_status::kOk) return status;
        CText text;
        engine.GetText(text);
        // A text with three matches that the property refuses adds 3 to kept and nothing to
        // replaced.
        const bool stored = StoresProperty(specification, text, match.GetPropertyId(), match.GetRow());
        (stored ? counts.replaced : counts.kept) += engine.GetReplaceAllCount();
        status = specification.FindInNextProperties(match, 0);
        // The loop is left with a status other than kOk, even after a complete run: the end of the
        // property walk is then what the caller sees, and counts tells what was done.
        if (status != model_status::kOk) return status;
    }
}
