#pragma once

// Fixed texts of the scene machine.
namespace scene_text {

inline constexpr const char* next = "つぎへ";
inline constexpr const char* nextWeek = "～翌週～";

inline constexpr const char* choiceMessage = "どうしようかな？";
inline constexpr const char* choiceCaptions[3] = {"たのしむ", "エンジョイ", "のんきにすごす"};

inline constexpr const char* oshimaiMessage = "あびび……？";
inline constexpr const char* oshimaiCaption = "おしまい";

} // namespace scene_text
