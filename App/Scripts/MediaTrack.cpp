/*
 * Turns the plug-in's texts into track records and answers questions about them. JSON input passes
 * through one narrow path: a list is parsed and checked, each element becomes a track, and each
 * value is first reduced to text, then stored or parsed as a number or flag. Text fields can
 * therefore end up null when the JSON says null, and the later readers allow for that. A value
 * that does not parse raises a managed exception, which abandons the whole list.
 */
#include "App/Scripts/MediaTrack.h"

#include "App/Scripts/MediaTextInternal.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace AppScripts
{
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        constexpr char kTrackSeparator[] = "|||";
        // The base library's white space, and the zero character it also
        // trims from flags.
        constexpr std::string_view kWhiteSpace(" \t\n\v\f\r\0", 7);
        // Bad texts are quoted in errors up to this length.
        constexpr int kQuotedLength = 64;

        std::string_view Trim(std::string_view text)
        {
            // The early return covers text that is empty or all white space, where there is no
            // first position to cut from. Otherwise " 12 " has its first kept character at 1 and
            // its last at 2, so 2 - 1 + 1 = 2 characters remain.
            const std::size_t first = text.find_first_not_of(kWhiteSpace);
            if (first == std::string_view::npos)
                return {};
            return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
        }

        // The second argument must already be lower case, since only the first is folded. Folding
        // covers just A to Z and so does not depend on the locale.
        bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord)
        {
            if (text.size() != lowerWord.size())
                return false;
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
                if (c != lowerWord[i])
                    return false;
            }
            return true;
        }

        // A string as it is; numbers, flags, arrays and objects as their
        // compact JSON text; null has none.
        std::optional<std::string> TextForm(const rapidjson::Value& value)
        {
            if (value.IsNull())
                return std::nullopt;
            // Takes the stored length, so a string holding a zero character is not cut short.
            if (value.IsString())
                return std::string(value.GetString(), value.GetStringLength());
            // The number 3.5 becomes "3.5" and the flag true becomes "true", so a JSON value and
            // the same value sent as a string are parsed alike.
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            value.Accept(writer);
            return std::string(buffer.GetString(), buffer.GetSize());
        }

        // Marked as never returning, which lets both parsers end with this call and no return
        // value. A missing text is quoted as "null".
        [[noreturn]] void RaiseUnparsed(const char* key, const char* expected, const std::optional<std::string>& text)
        {
            RaiseManagedException("System", "FormatException", "MediaTrack: \"%s\" is not %s: %.*s", key, expected,
                                  kQuotedLength, text ? text->c_str() : "null");
        }

        // Invariant digits with an optional sign, point and exponent;
        // "Infinity" and "NaN" in any case. Out of range fails, as in the
        // managed library.
        float ParseSingle(const char* key, const std::optional<std::string>& text)
        {
            if (text)
            {
                std::string_view digits = Trim(*text);
                // from_chars takes a minus sign but no plus, so a plus is removed first. "+2.5" is
                // read as "2.5", while "+-5" is emptied and fails instead of passing as -5.
                if (!digits.empty() && digits.front() == '+')
                {
                    digits.remove_prefix(1);
                    if (!digits.empty() && digits.front() == '-')
                        digits = {};
                }
                float value = 0.0f;
                const char* end = digits.data() + digits.size();
                const auto [stop, error] = std::from_chars(digits.data(), end, value, std::chars_format::general);
                // The whole text has to be used up: "12abc" stops at the "a" and fails. "1e50" is
                // too large for a float and fails through the error code.
                if (!digits.empty() && error == std::errc() && stop == end)
                    return value;
            }
            RaiseUnparsed(key, "a number", text);
        }

        bool ParseBoolean(const char* key, const std::optional<std::string>& text)
        {
            if (text)
            {
                const std::string_view word = Trim(*text);
                if (EqualsIgnoringCase(word, "true"))
                    return true;
                if (EqualsIgnoringCase(word, "false"))
                    return false;
            }
            RaiseUnparsed(key, "true or false", text);
        }

        // No text becomes a null reference, not an empty string.
        StringRef ToScriptText(const std::optional<std::string>& text)
        {
            return text ? Scripting::NewString(*text) : StringRef();
        }

        // The value of a key the object has; none when it lacks the key.
        std::optional<std::optional<std::string>> Member(const rapidjson::Value& object, const char* key)
        {
            const auto member = object.FindMember(key);
            if (member == object.MemberEnd())
                return std::nullopt;
            // The result is wrapped once more, so a key holding null gives a present outer value
            // with nothing inside. That keeps it apart from a missing key.
            return TextForm(member->value);
        }

        // Spelled as the managed library prints its booleans.
        const char* FlagText(bool value)
        {
            return value ? "True" : "False";
        }
    }

    Ref<MediaTrack> MediaTrack::New()
    {
        Ref<MediaTrack> track(static_cast<MediaTrack*>(NewScriptingObject(s_ScriptingClass)));
        track->Construct();
        return track;
    }

    // Sets only the texts; the duration and flags keep the zero state of a new object.
    void MediaTrack::Construct()
    {
        // One string serves all seven fields, which is fine because managed strings cannot change.
        const StringRef empty = Scripting::NewString("");
        artist = empty;
        title = empty;
        assetURL = empty;
        genre = empty;
        album = empty;
        composer = empty;
        unreadableReason = empty;
    }

    // A missing key leaves the field as Construct set it. A null is accepted for the texts but
    // raises for the duration and flags.
    Ref<MediaTrack> MediaTrack::FromJsonObject(const rapidjson::Value& object)
    {
        Ref<MediaTrack> track = New();
        const struct
        {
            const char* key;
            StringRef MediaTrack::*field;
        } texts[] = {
            {"artist", &MediaTrack::artist}, {"title", &MediaTrack::title},   {"assetURL", &MediaTrack::assetURL},
            {"genre", &MediaTrack::genre},   {"album", &MediaTrack::album},   {"composer", &MediaTrack::composer},
            {"unreadableReason", &MediaTrack::unreadableReason},
        };
        for (const auto& text : texts)
        {
            if (const auto value = Member(object, text.key))
                track.Get()->*text.field = ToScriptText(*value);
        }
        if (const auto value = Member(object, "duration"))
        {
            // A count of seconds: one that is no finite number is no
            // duration at all, and the track keeps none.
            const float duration = ParseSingle("duration", *value);
            // "Infinity" parses and ends up here, leaving the duration at 0 with a warning; "abc"
            // has already raised inside ParseSingle.
            if (std::isfinite(duration))
                track->duration = duration;
            else
                OrvanEngine::Debug::LogWarning(Scripting::NewString(kNotFiniteDurationLine + value->value_or("")));
        }
        const struct
        {
            const char* key;
            Scripting::Bool MediaTrack::*field;
        } flags[] = {
            {"hasProtectedContent", &MediaTrack::hasProtectedContent},
            {"isReadable", &MediaTrack::isReadable},
            {"isExportable", &MediaTrack::isExportable},
        };
        for (const auto& flag : flags)
        {
            if (const auto value = Member(object, flag.key))
                track.Get()->*flag.field = ParseBoolean(flag.key, *value);
        }
        return track;
    }

    Ref<MediaTrack> MediaTrack::fromTrackText(StringRef text)
    {
        return FromTrackText(Scripting::ToUTF8(text));
    }

    Ref<MediaTrack> MediaTrack::FromTrackText(std::string_view text)
    {
        Ref<MediaTrack> track = New();
        // Keeping empty pieces lets "|||Song" give an empty artist and the title "Song". A title
        // that itself contains the separator makes three pieces, and the track stays empty.
        const std::vector<std::string_view> pieces =
            MediaText::Split(text, kTrackSeparator, MediaText::EmptyPieces::Keep);
        if (pieces.size() == 2)
        {
            track->artist = Scripting::NewString(pieces[0]);
            track->title = Scripting::NewString(pieces[1]);
        }
        return track;
    }

    Ref<MediaTrack::List> MediaTrack::listFromJson(StringRef json)
    {
        // Unlike fromTrackText, a null here is an error and not an empty result.
        if (json == nullptr)
            RaiseManagedException("System", "FormatException", "MediaTrack: no track list");
        return ListFromJson(Scripting::ToUTF8(json));
    }

    Ref<MediaTrack::List> MediaTrack::ListFromJson(std::string_view json)
    {
        rapidjson::Document document;
        // Iterative: nesting depth costs no stack.
        document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
        // Checked before the array test, so that broken JSON is reported with its reason and
        // offset. An empty text fails here, while "[]" passes and gives an empty list.
        if (document.HasParseError())
            RaiseManagedException("System", "FormatException", "MediaTrack: the track list is not JSON (%s at %zu)",
                                  rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
        if (!document.IsArray())
            RaiseManagedException("System", "FormatException", "MediaTrack: the track list is not a JSON array");
        Ref<List> tracks = Scripting::NewList<Ref<MediaTrack>>();
        for (rapidjson::SizeType i = 0; i < document.Size(); ++i)
        {
            // FromJsonObject looks up members, which rapidjson permits only on an object, so the
            // kind is checked first.
            if (!document[i].IsObject())
                RaiseManagedException("System", "FormatException", "MediaTrack: track %u is not a JSON object",
                                      unsigned(i));
            tracks->Add(FromJsonObject(document[i]));
        }
        return tracks;
    }

    bool MediaTrack::rawExportAllowed() const
    {
        // Protection outweighs the URL. The null test below it is needed because a JSON null
        // leaves assetURL without a string.
        if (hasProtectedContent)
            return false;
        return assetURL != nullptr && Scripting::ToUTF8(assetURL).find(kRawExportMarker) != std::string::npos;
    }

    StringRef MediaTrack::ToString() const
    {
        char seconds[32];
        // Writes the shortest digits that read back as the same float, which fit well within 32
        // characters. No terminating zero is written, so the text is later built from the start
        // and end pointers.
        const auto written = std::to_chars(seconds, seconds + sizeof seconds, duration);
        std::string line = "MediaTrack artist: " + Scripting::ToUTF8(artist) +
                                 ", title: " + Scripting::ToUTF8(title) + ", album: " + Scripting::ToUTF8(album) +
                                 ", genre: " + Scripting::ToUTF8(genre) + ", composer: " + Scripting::ToUTF8(composer) +
                                 ", duration: " + std::string(seconds, written.ptr) +
                                 ", assetURL: " + Scripting::ToUTF8(assetURL) +
                                 ", hasProtectedContent: " + FlagText(hasProtectedContent) +
                                 ", isReadable: " + FlagText(isReadable) + ", isExportable: " + FlagText(isExportable) +
                                 ", rawExportAllowed: " + FlagText(rawExportAllowed());
        // Added only when there is a reason to show; the null test comes first because JSON may
        // have set the field to null.
        if (unreadableReason != nullptr && unreadableReason->GetLength() > 0)
            line += ", unreadableReason: " + Scripting::ToUTF8(unreadableReason);
        return Scripting::NewString(line);
    }
}
