// The canvas view's word about damage the library met in its document: which layers are damaged
// and how, named by their place in the layer panel, told to the shell once per document.
#include "DrawView.h"

#include <string>
#include <vector>

#include "ShellBridge.h"
#include "cocoa/CCInteger.h"

using namespace pel2d;

namespace {

// The damaged layers of one kind, as "2 and 5" (places in the layer panel, from the top).
std::string placesText(const std::vector<int>& places) {
    std::string text;
    for (size_t i = 0; i < places.size(); ++i) {
        if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
        text += std::to_string(places[i]);
    }
    return text;
}

std::string layersText(const std::vector<int>& places) {
    return (places.size() == 1 ? "the layer at place " : "the layers at places ") + placesText(places) +
           " from the top of the layer panel";
}

}  // namespace

std::string DrawView::describeDamage(int cells) {
    if (m_hCanvas == nullptr) {
        return "";
    }
    // The layer panel lists the layers top first; the selection mask is not among them.
    const int count = ZPD_Layer_GetCount(m_hCanvas);
    std::vector<int> unreadable, lostRows, outOfRange;
    for (int order = count - 1; order >= 0; --order) {
        const int damage = ZPD_Layer_GetDamage(m_hCanvas, ZPD_Layer_GetIDWithOrder(m_hCanvas, order));
        if (damage <= 0) continue;
        const int place = count - order;
        if (damage & ZPD_DAMAGE_CELLS) unreadable.push_back(place);
        if (damage & ZPD_DAMAGE_ROW_MISSING) lostRows.push_back(place);
        if (damage & ZPD_DAMAGE_ROW_VALUES) outOfRange.push_back(place);
    }
    std::string text;
    auto sentence = [&text](const std::string& s) {
        if (!text.empty()) text += " ";
        text += s;
    };
    if (cells > 0) {
        sentence(std::to_string(cells) + (cells == 1 ? " part" : " parts") +
                 " of 64 x 64 pixels cannot be read as they were painted.");
    }
    if (!unreadable.empty()) {
        sentence("In " + layersText(unreadable) + ", what cannot be read shows as transparent holes.");
    }
    if (!lostRows.empty()) {
        sentence("The settings of " + layersText(lostRows) +
                 " were lost: they are shown again from their strokes, as plain layers at the top.");
    }
    if (!outOfRange.empty()) {
        sentence("The settings of " + layersText(outOfRange) +
                 " held impossible values (opacity, position or visibility): the layer is shown whole, in view.");
    }
    const int document = ZPD_GetDocumentDamage(m_hCanvas);
    if (document & ZPD_DAMAGE_LAYER_IDS) {
        sentence("Some strokes or layers name a layer that cannot exist: they are left out of the drawing.");
    } else if (unreadable.empty() && lostRows.empty() && outOfRange.empty() && !text.empty()) {
        sentence("They belong to steps of the history, not to the layers shown.");
    }
    // What the damaged parts held is said missing only when the library lost some of it.
    if (document & ZPD_DAMAGE_ROWS_LOST) {
        sentence(
            "Parts of its file could not be read: it is opened from everything that could be, and what the damaged "
            "parts held is missing.");
    } else if (document & ZPD_DAMAGE_FILE) {
        sentence(
            "Parts of its file could not be read, but everything the drawing held was found in the rest: it is "
            "opened from a copy made of that.");
    }
    if (document & ZPD_DAMAGE_FOREIGN_OBJECTS) {
        // (the library says only that there were some, not of which kind)
        sentence(
            "It held objects Pelorin never makes (triggers, views, tables or indexes of its own): they are left out "
            "and never ran.");
    }
    if (document & ZPD_DAMAGE_JOURNAL) {
        sentence(
            "A file beside it bears the name of its journal or log but is not the drawing's own (another user's, "
            "a link, or a log beside a drawing written without one), which Pelorin never plays: the drawing is "
            "opened as its file stands on disk.");
    }
    if (document & ZPD_DAMAGE_TABLES) {
        sentence(
            "Its table of layers or of strokes was missing or not as Pelorin makes it: it is made again from what "
            "could be read.");
    }
    if (document & ZPD_DAMAGE_HISTORY) {
        sentence(
            "Its history was missing or held impossible steps: those are left out, and undo and replay pass over "
            "them.");
    }
    if (document & ZPD_DAMAGE_HISTORY_POSITION) {
        sentence(
            "Where its history was left after an undo cannot be read: it opens with every step done, the undone "
            "ones too.");
    }
    return text;
}

void DrawView::documentDamaged(CCObject* cells) {
    auto* count = dynamic_cast<CCInteger*>(cells);
    if (m_bDamageTold || m_hCanvas == nullptr) {
        return;
    }
    const std::string what = describeDamage(count != nullptr ? count->getValue() : 0);
    if (what.empty()) {
        return;
    }
    m_bDamageTold = true;
    ::documentDamaged(what.c_str());
}
