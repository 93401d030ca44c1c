#pragma once

#include <cstdint>

class CText;

// Texts compiled into the program that the model and the server engine fetch by
// number: the string catalogue (group, index) and the template table (type, id).
// Both are read-only and searched linearly; a miss writes a "RESOURCE" line to the
// diagnostic log when it is switched on.

// Catalogue groups that other code looks texts up in.
inline constexpr int32_t kStringGroupServerPages = 10001;
inline constexpr int32_t kStringGroupServerFiles = 10002;
inline constexpr int32_t kStringGroupProductName = 10003;
inline constexpr int32_t kStringGroupHarnelLinkProfile = 10004;
inline constexpr int32_t kStringGroupDalProfile = 10007;
inline constexpr int32_t kStringGroupFileTypeCodes = 10010;
inline constexpr int32_t kStringGroupRequestVariables = 12800;
inline constexpr int32_t kStringGroupTagNames = 12900;
inline constexpr int32_t kStringGroupConfigVariables = 12901;
inline constexpr int32_t kStringGroupTagAttributes = 12902;
inline constexpr int32_t kStringGroupConfigVariablesUpper = 12903;
inline constexpr int32_t kStringGroupReferenceKeywords = 12904;
inline constexpr int32_t kStringGroupDataSourceOptions = 12905;
inline constexpr int32_t kStringGroupErrorClasses = 13000;
inline constexpr int32_t kStringGroupCalcMessages = 14000;

// Template types: four-letter codes, first letter in the most significant byte.
inline constexpr uint32_t kTemplateTypeHtml = 0x68746D6Cu;  // 'html'
inline constexpr uint32_t kTemplateTypeHttp = 0x68747470u;  // 'http'

// Template ids.
inline constexpr int32_t kTemplateErrorPage = 0;      // 'html'
inline constexpr int32_t kTemplateAppFileNotice = 1;  // 'html', written at the head of application files
inline constexpr int32_t kTemplateTimeoutPage = 2;    // 'html'
inline constexpr int32_t kTemplateDefaultHttpHeader = 128;  // 'http'

// The first row with this group and index; on a miss *text becomes null and false is returned.
bool FindBuiltInString(int32_t group, int32_t index, const char** text);

// The catalogue text in out; a miss leaves out empty.
void LoadBuiltInString(int16_t group, int16_t index, CText& out);

// The first template with this type and id; on a miss *text becomes null and false is returned.
bool FindBuiltInTemplate(uint32_t type, int32_t id, const char** text);

// The template in out; a miss leaves out empty.
void LoadBuiltInTemplate(uint32_t type, int16_t id, CText& out);
