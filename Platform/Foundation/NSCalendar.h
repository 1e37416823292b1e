#pragma once
// Stand-in for Foundation's calendar identifiers: the texts the device's
// calendars are known by. Any thread.

inline constexpr const char* NSGregorianCalendar = "gregorian";
inline constexpr const char* NSBuddhistCalendar = "buddhist";
inline constexpr const char* NSChineseCalendar = "chinese";
inline constexpr const char* NSHebrewCalendar = "hebrew";
inline constexpr const char* NSIslamicCalendar = "islamic";
inline constexpr const char* NSIslamicCivilCalendar = "islamic-civil";
inline constexpr const char* NSJapaneseCalendar = "japanese";
inline constexpr const char* NSRepublicOfChinaCalendar = "roc";
inline constexpr const char* NSPersianCalendar = "persian";
inline constexpr const char* NSIndianCalendar = "indian";
inline constexpr const char* NSISO8601Calendar = "iso8601";
