#pragma once

// Ids of the shell's strings.

#include "platform/Resources.h"

namespace ShellIds {

// Preferences file names (as in the string table: a leading backslash stands for the folder separator).
constexpr ResourceId IDS_DEFAULT_PREFS_NAME = 63815;  // "\VessaEditor.prf"
constexpr ResourceId IDS_USER_PREFS_FORMAT = 63817;   // "\%s.prf"

// The editor key and the names of its sections and values.
constexpr ResourceId IDS_REG_WORD_WRAP = 63818;
constexpr ResourceId IDS_REG_FIND_DLG_POS = 63819;
constexpr ResourceId IDS_REG_EDITOR_KEY = 63820;
constexpr ResourceId IDS_REG_SOURCE_CONTROL = 63872;
constexpr ResourceId IDS_REG_DEFAULT_PROVIDER = 63873;
constexpr ResourceId IDS_REG_DEFAULT_USERNAME = 63874;
constexpr ResourceId IDS_REG_PROMPT_ON_INSERT = 63875;
constexpr ResourceId IDS_REG_ADD_NEW_PROJECTS = 63876;
constexpr ResourceId IDS_REG_CHECKOUT_PROMPT = 63877;
constexpr ResourceId IDS_REG_SHOW_ALL_FILES = 63878;
constexpr ResourceId IDS_REG_COMMENT_CRF = 64138;
constexpr ResourceId IDS_REG_HTM_KEYWORD_CRF = 64139;
constexpr ResourceId IDS_REG_META_TAG_KEYWORD_CRF = 64140;
constexpr ResourceId IDS_REG_ATTRIBUTE_NAME_CRF = 64141;
constexpr ResourceId IDS_REG_ATTRIBUTE_VALUE_CRF = 64142;
constexpr ResourceId IDS_REG_DEFAULT_TEXT_CRF = 64143;
constexpr ResourceId IDS_REG_BACKGROUND_CRF = 64144;
constexpr ResourceId IDS_REG_FONT_NAME = 64156;
constexpr ResourceId IDS_REG_FONT_SIZE = 64157;
constexpr ResourceId IDS_REG_TEXT_OPTIONS = 64159;
constexpr ResourceId IDS_REG_AUTO_INDENT = 64160;
constexpr ResourceId IDS_REG_TAB_SIZE = 64161;
constexpr ResourceId IDS_REG_GENERAL_OPTIONS = 64164;
constexpr ResourceId IDS_REG_INCLUDE_SYSTEM_TABLES = 64165;
constexpr ResourceId IDS_REG_NUM_OF_TABLES = 64166;
constexpr ResourceId IDS_REG_SHOW_HELP_DLG = 64167;
constexpr ResourceId IDS_REG_USE_BUILT_IN_EDITOR = 64168;
constexpr ResourceId IDS_REG_ENABLE_COLOR = 64170;
constexpr ResourceId IDS_REG_INITIAL_DIRECTORY = 64171;
constexpr ResourceId IDS_REG_LAST_DIRECTORY = 64172;

// Messages.
constexpr ResourceId IDP_CONVERT_OLD_PREFS = 61348;

}  // namespace ShellIds

// Registers the shell's resources; called once at start-up.
void RegisterShellResources();
