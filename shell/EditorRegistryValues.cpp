/*
 * Holds a constant table of settings, each with a section, a name, a kind and a default, and gives
 * it out either whole or one row at a time by section and name. Both ways refer to the same static
 * array, so nothing is copied and a caller may keep the result for the whole run.
 */
#include "shell/EditorRegistryValues.h"

namespace {

using namespace ShellIds;
using Type = EditorRegistryValue::Type;

// A row fills only the default of its own type: a Number row leaves the text null, a Text row
// leaves the number 0. Look at the type first, because 0 is also a real default of several Number
// rows. In the colours, 0xFF0000 is blue and 0x0000FF is red.
constexpr EditorRegistryValue kValues[] = {
    {0, IDS_REG_WORD_WRAP, Type::Number, 0, nullptr},
    {0, IDS_REG_FIND_DLG_POS, Type::Number, 0, nullptr},
    {IDS_REG_GENERAL_OPTIONS, IDS_REG_SHOW_HELP_DLG, Type::Number, 1, nullptr},
    {IDS_REG_GENERAL_OPTIONS, IDS_REG_INCLUDE_SYSTEM_TABLES, Type::Number, 0, nullptr},
    {IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES, Type::Number, 25, nullptr},
    {IDS_REG_GENERAL_OPTIONS, IDS_REG_USE_BUILT_IN_EDITOR, Type::Number, 1, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_ENABLE_COLOR, Type::Number, 1, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_BACKGROUND_CRF, Type::Number, 0xFFFFFF, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_DEFAULT_TEXT_CRF, Type::Number, 0x000000, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_HTM_KEYWORD_CRF, Type::Number, 0xFF0000, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_META_TAG_KEYWORD_CRF, Type::Number, 0x008000, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_ATTRIBUTE_NAME_CRF, Type::Number, 0x800080, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_ATTRIBUTE_VALUE_CRF, Type::Number, 0x0000FF, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_COMMENT_CRF, Type::Number, 0x808080, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, Type::Text, 0, "Courier New"},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_SIZE, Type::Number, 12, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_AUTO_INDENT, Type::Number, 1, nullptr},
    {IDS_REG_TEXT_OPTIONS, IDS_REG_TAB_SIZE, Type::Number, 3, nullptr},
    {IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER, Type::Text, 0, ""},
    {IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_USERNAME, Type::Text, 0, ""},
    {IDS_REG_SOURCE_CONTROL, IDS_REG_PROMPT_ON_INSERT, Type::Number, 1, nullptr},
    {IDS_REG_SOURCE_CONTROL, IDS_REG_ADD_NEW_PROJECTS, Type::Number, 1, nullptr},
    {IDS_REG_SOURCE_CONTROL, IDS_REG_CHECKOUT_PROMPT, Type::Number, 0, nullptr},
    {IDS_REG_SOURCE_CONTROL, IDS_REG_SHOW_ALL_FILES, Type::Number, 1, nullptr},
    {IDS_REG_INITIAL_DIRECTORY, IDS_REG_LAST_DIRECTORY, Type::Text, 0, ""},
};

}  // namespace

std::span<const EditorRegistryValue> EditorRegistryValues() {
    return kValues;
}

const EditorRegistryValue* FindEditorRegistryValue(ResourceId section, ResourceId name) {
    // Section and name must both match: word wrap is listed under section 0, so asking for it
    // under the text options gives null. Should a pair be listed twice, the first row wins.
    for (const EditorRegistryValue& value : kValues)
        if (value.section == section && value.name == name) return &value;
    return nullptr;
}
