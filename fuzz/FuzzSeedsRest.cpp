// Seeds of the targets that had none, each in its target's layout, made by
// the writers of what they read where the engine has one:
//   socialuserdata     the reader's own template, filled and odd
//   rest_response      response heads with and without an error text
//   eventtypenames     type names as the qualifier writes them
//   connect_config     a configuration with every key, persistent values
//                      from their writer, an old values file
//   adconfig           each configuration file kind with its keys
//   adclientconfig     the settings and options files
//   adeventpayload     payloads from the native event handler's writer
//   rbjson, rbjsonnode JSON texts of every kind of value (UTF-16 for the
//                      codec)
//   analyticsentrypoints event data, a crash record, a dictionary
//   analyticsstore     a store file the analytics store wrote (sessions of
//                      every status, their events), and row streams
//   sessionupload      rows and server answers
//   event_archive      a block folder the event block writes
//   commandbuffer      streams from the command recorder
//   physicsmesh        cooked triangle meshes and hulls
//   texturedecode      every decoder's format at sizes it accepts
//   inputfield, loomtext, text_layout: edits and texts in their targets'
//                      layouts
// with dictionaries of the text formats' keys.

#include "fuzz/FuzzSeeds.h"

#include "Platform/CoreData/NSManagedObject.h"
#include "Pods/AdMediation/RBOrvanAdEventHandler.h"
#include "Pods/AdMediation/SocialUserData.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCoreDataManager.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDataAccess.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CollisionMeshes.h"
#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Web/CloudServices/EventBlockProducer.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/Connect/ConnectConfig.h"
#include "Scripts/EngineApi/Events/Events.h"
#include "Tests/Support/CommandRecorder.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace FuzzSeeds
{
namespace
{
// Makes the starting inputs and dictionaries of the remaining fuzz targets. RestSeeds runs seven
// builders; each shapes its inputs to the byte layout its target reads, takes the contents from an
// engine writer where it calls one, and saves through SaveText, SaveRaw and SaveDictionary. The ad
// and analytics builders share the JSON texts, and only the physics builder uses the caller's
// mesh. The analytics builder also moves the process-wide home and bundle paths and resets the
// shared store manager, so its steps must keep their order. Failures go to Fail and do not end the
// run.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Utf16(std::string_view text)
{
    Bytes out;
    for (unsigned char c : text)
    {
        out.push_back(c);
        out.push_back(0);
    }
    return out;
}

// The JSON texts of every kind of value the readers take.
const char* const kJsonTexts[][2] = {
    {"object", R"({"name":"player","level":3,"ratio":0.5,"big":1e30,"on":true,"off":false,"none":null,)"
               R"("list":[1,-2,3.25,"four",[],{}],"nested":{"a":{"b":{"c":[true]}}},"escaped":"tab\tquote\"\u00e9"})"},
    {"array", R"([0,1.5e-7,-0,"",{"k":"v"},[[[]]],null])"},
    {"number", "-12345.678e+9"},
    {"text", R"("a line\nwith \\ and \/ and \ud83c\udfb5")"},
};

// Four targets with text inputs. Where a target wants more than plain text, the seed puts a
// control byte in front or a separator between the parts.
void TextSeeds()
{
    // The reader's own template, then filled as the ad client sends it.
    SaveText("socialuserdata", "template", SocialUserData::jsonTemplate());
    SaveText("socialuserdata", "filled",
             R"({"age":"34","gender":"female","marital_status":"married","birthday":"1990:04:21"})");
    // Numbers where the filled seed has texts, a date with hyphens instead of colons, a key the
    // template's dictionary does not list, and no marital status.
    SaveText("socialuserdata", "odd", R"({"age":120,"gender":7,"birthday":"1990-04-21","extra":[1]})");
    SaveDictionary("socialuserdata", {"\"age\"", "\"gender\"", "\"marital_status\"", "\"birthday\"", "\"male\"",
                                      "\"female\"", "\"single\"", "\"married\"", "0000:00:00", "{", "}", ":", ","});

    // Byte 0: where the head ends (of 127), top bit an error text.
    const std::string head = "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nETag: \"abc\"\r\n"
                             "Content-Length: 12\r\nX-Many:  a ,b\r\n\r\n";
    // 127 of 127 leaves the whole text as head, and the top bit is clear, so no error text is set.
    SaveText("rest_response", "head", std::string(1, char(127)) + head);
    // 0x80 | 100 is 0xE4: the top bit asks for an error text, and the head's end is set at 100 of
    // 127.
    SaveText("rest_response", "head-and-error", std::string(1, char(0x80 | 100)) + head + "404 Not Found");
    // With the low seven bits at zero the head is empty and all that follows is the error text.
    SaveText("rest_response", "error-only", std::string(1, char(0x80)) + "500 Internal Server Error");
    // No HTTP line here: the status comes as a header of its own, and the lines end in a bare line
    // feed.
    SaveText("rest_response", "status-header", std::string(1, char(127)) + "Status: 503\nRetry-After: 5\n");
    // 2147483648 is one more than a signed 32-bit integer holds, a number to try as a status or a
    // length.
    SaveDictionary("rest_response", {"HTTP/1.1 ", "HTTP/1.0 ", "\r\n", "\n", ": ", "Status", "Content-Type",
                                     "Content-Length", "ETag", "200", "404", "2147483648"});

    // A plain, a generic and a nested type. The unqualified name serves as the seed's name as well
    // as the qualifier's input.
    for (const char* name : {"OrvanEngine.Events.OrvanEvent", "AppScripts.PresetEvent`1[[System.Single]]",
                             "MyEvents+Nested"})
        SaveText("eventtypenames", name, OrvanEngine::Events::QualifyTypeName(name));
    // Written by hand to have the version, culture and key token parts in a name.
    SaveText("eventtypenames", "versioned",
             "OrvanEngine.Events.OrvanEvent, OrvanEngine, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    SaveDictionary("eventtypenames", {", ", "Version=", "Culture=neutral", "PublicKeyToken=null", "OrvanEngine",
                                      "`1", "[[", "]]", "+"});

    // Three texts split by 0xFF.
    using namespace OrvanEngine::Connect;
    PersistentValues values;
    // The value has quote marks of its own, which the writer has to carry through its text.
    values.config_etag = "\"etag-1\"";
    // As a number this is 3735928559, above the signed 32-bit maximum of 2147483647.
    values.app_info_hash = 0xDEADBEEF;
    values.app_installed = true;
    values.engine_ver = "5.x.x";
    values.app_ver = "1.2";
    values.custom_event_time = 1700000000;
    values.custom_event_count = 12;
    // The nine limits run from 11 to 19 without a repeat, so a value that lands in the wrong field
    // can be told from the right one.
    const std::string config =
        R"({"connect":{"enabled":true,"events_end_point":"https://e.test/v1/events","protocol_version":1,)"
        R"("session":{"dispatch_retry_in_sec":[1,2,30],"grouping":{"max_num_in_group":11,"max_timeout_in_sec":12,)"
        R"("max_num_in_queue":13,"max_continuous_request":14,"max_continuous_request_timeout_in_sec":15,)"
        R"("archived_session_expiry_time_in_sec":16}}},"analytics":{"enabled":true,"events":{"custom_event":)"
        R"({"max_event_per_hour":17,"max_num_of_items":18,"max_total_items_size":19}}}})";
    const std::string old = R"({"sessionid":"42","userid":"0123456789abcdef","deviceid":"d"})";
    // The byte 0xFF never occurs in UTF-8, so it cannot be taken for part of any of the three
    // texts. Their order is fixed: configuration, persistent values, old values.
    SaveText("connect_config", "all", config + '\xFF' + WritePersistentValues(values) + '\xFF' + old);
    // The separator is an entry too, so a mutation can add a part or split one.
    SaveDictionary("connect_config",
                   {"\"connect\"", "\"analytics\"", "\"enabled\"", "\"events_end_point\"", "\"protocol_version\"",
                    "\"session\"", "\"dispatch_retry_in_sec\"", "\"grouping\"", "\"max_num_in_group\"",
                    "\"max_timeout_in_sec\"", "\"max_num_in_queue\"", "\"max_continuous_request\"",
                    "\"max_continuous_request_timeout_in_sec\"", "\"archived_session_expiry_time_in_sec\"",
                    "\"events\"", "\"custom_event\"", "\"max_event_per_hour\"", "\"max_num_of_items\"",
                    "\"max_total_items_size\"", "\"config_etag\"", "\"app_info_hash\"", "\"app_installed\"",
                    "\"engine_ver\"", "\"app_ver\"", "\"custom_event_time\"", "\"custom_event_count\"",
                    "\"userid\":\"", "https://", "\xFF"});
}

// Seeds for the ad configuration readers and the event payloads, and then for the two JSON
// targets, which get the same texts in two encodings.
void AdSeeds()
{
    // The configuration file kinds' keys, in one file each and all in one.
    const char* const kFiles[][2] = {
        {"analytic-lite", R"({"usage_url":"https://u.test/usage","inst_url":"https://u.test/inst"})"},
        {"analytic", R"({"req_url":"https://a.test/r","imp_url":"https://a.test/i","click_url":"https://a.test/c",)"
                     R"("system_url":"https://a.test/s","app_info_url":"https://a.test/a","promo_url":"x"})"},
        {"builds", R"({"build_version":"1.0.3","build_params":{"set":"rb","x":1,"y":[true]}})"},
        {"builder-info", R"({"project_info":{"name":"player","innerID":"17"}})"},
        {"mopub", R"({"mopub_standard_ad_unit_id":"s","mopub_leaderboard_ad_unit_id":"l",)"
                  R"("mopub_interstitial_ad_unit_id":"i","mopub_rewarded_ad_unit_id":"r","banner_position":2,)"
                  R"("disable_auto_interstitial":false,"advertising_at_the_start":true,"start_screen_opacity":0.5})"},
        {"classes", R"({"included_classes":["A","B"],"excluded_classes":["C"],)"
                    R"("included_classes_banner":["D"],"included_classes_interstitial":[]})"},
        {"urls", R"({"ad_url":"https://ad.test","default_ad_url":"https://d.test","cross_ad":{"manage_zone_id":"z"}})"},
    };
    std::vector<std::string> keys;
    for (const auto& file : kFiles)
        SaveText("adconfig", file[0], file[1]);
    // A valid JSON text whose root is a number, for readers that look for keys in an object.
    SaveText("adconfig", "number", "12.5");
    SaveDictionary("adconfig",
                   {"\"usage_url\"", "\"inst_url\"", "\"req_url\"", "\"imp_url\"", "\"click_url\"", "\"system_url\"",
                    "\"app_info_url\"", "\"promo_url\"", "\"build_version\"", "\"build_params\"", "\"project_info\"",
                    "\"name\"", "\"innerID\"", "\"mopub_standard_ad_unit_id\"", "\"mopub_leaderboard_ad_unit_id\"",
                    "\"mopub_interstitial_ad_unit_id\"", "\"mopub_rewarded_ad_unit_id\"", "\"banner_position\"",
                    "\"disable_auto_interstitial\"", "\"advertising_at_the_start\"", "\"start_screen_opacity\"",
                    "\"included_classes\"", "\"excluded_classes\"", "\"included_classes_banner\"",
                    "\"included_classes_interstitial\"", "\"ad_url\"", "\"default_ad_url\"", "\"cross_ad\"",
                    "\"manage_zone_id\"", "true", "false", "null"});

    // Byte 0: the settings file's length, then the options file.
    const std::string settings =
        R"({"settings":[{"primaryText":"orvan","secondaryText":"player","tertiaryText":"demo",)"
        R"("textList":["one",2,true],"modeText":"standard","firstFlag":true,"secondFlag":false,"choice":"test"}]})";
    // The steps mix number texts, one with spaces and one with a plus sign, with a text that is no
    // number and a bare 5 where an object is usual.
    const std::string options =
        R"({"options":{"firstList":["a1","a2"],"steps":[{"first":"7","second":"x"},)"
        R"({"first":" -3 ","second":"+2","third":"9"},5],"mode":"standard","pair":{"first":"top","second":"any"},)"
        R"("variant":"a","secondList":["b1"]},"disableEngineEvents":false,"applyCrossPromoOnce":true,"thirdFlag":false})";
    // The length has one byte, and a longer text would wrap: 300 would be stored as 44, and the
    // rest of the settings would be read as options. Fail only reports this; the seeds are still
    // written.
    if (settings.size() > 255)
        Fail("the ad client's settings seed is longer than its length byte");
    SaveText("adclientconfig", "both", std::string(1, char(settings.size())) + settings + options);
    // A length of zero leaves the settings empty. The byte is made with the counting constructor
    // because the literal "\0" would be taken as an empty text.
    SaveText("adclientconfig", "options-only", std::string(1, '\0') + options);
    // Besides the keys there are values neither seed uses, such as "live", "bottom" and "strict",
    // so that mutations can reach other choices.
    SaveDictionary("adclientconfig",
                   {"\"settings\"", "\"primaryText\"", "\"secondaryText\"", "\"tertiaryText\"", "\"textList\"",
                    "\"modeText\"", "\"firstFlag\"", "\"secondFlag\"", "\"choice\"", "\"options\"", "\"firstList\"",
                    "\"steps\"", "\"first\"", "\"second\"", "\"third\"", "\"mode\"", "\"pair\"", "\"variant\"",
                    "\"secondList\"", "\"disableEngineEvents\"", "\"applyCrossPromoOnce\"", "\"thirdFlag\"",
                    "\"live\"", "\"test\"", "\"top\"", "\"bottom\"", "\"any\"", "\"standard\"", "\"relaxed\"",
                    "\"strict\"", "\"rewarded\"", "\"silent\"", "\"custom\""});

    // Payloads as the native event handler writes them.
    using H = RBOrvanAdEventHandler;
    SaveText("adeventpayload", "banner-loaded", H::jsonForOrvanMessageWithBannerType("banner", "loaded"));
    SaveText("adeventpayload", "interstitial-closed", H::jsonForOrvanMessageWithBannerType("interstitial", "closed"));
    SaveText("adeventpayload", "video-imp", H::jsonForOrvanMessageWithBannerType("video", "imp"));
    // The one payload made with a third argument, here 25.
    SaveText("adeventpayload", "reward", H::jsonForOrvanMessageWithBannerType("rewardedVideo", "success", 25));
    SaveText("adeventpayload", "other", H::jsonForOrvanMessageWithBannerType("crossPromo", "click"));
    SaveDictionary("adeventpayload", {"\"bannerType\"", "\"event\"", "\"data\"", "\"reward\"", "\"name\"",
                                      "\"banner\"", "\"interstitial\"", "\"video\"", "\"rewardedVideo\"",
                                      "\"loaded\"", "\"imp\"", "\"closed\"", "\"success\"", "2147483648"});

    // Each text is saved twice under the same name, as UTF-16 for one target and as it stands for
    // the other.
    for (const auto& text : kJsonTexts)
    {
        SaveRaw("rbjson", text[0], Utf16(text[1]));
        SaveText("rbjsonnode", text[0], text[1]);
    }
    // One list feeds both dictionaries, so an entry added here reaches both targets.
    const std::vector<std::string> json = {"{", "}", "[", "]", ":", ",", "\"", "true", "false", "null",
                                           "\\u", "\\\"", "1e39", "-0", "0.1"};
    SaveDictionary("rbjsonnode", json);
    std::vector<std::string> wide;
    for (const std::string& entry : json)
    {
        const Bytes units = Utf16(entry);
        // Built from the byte range, not from a C string: every second byte is zero and would end
        // the text after its first letter.
        wide.emplace_back(units.begin(), units.end());
    }
    SaveDictionary("rbjson", wide);
}

// Seeds for four targets. The store and the event block are run for real in scratch folders under
// s_Out, while the row and upload streams are packed by hand to match what their targets unpack.
void AnalyticsSeeds()
{
    // Byte 0 the entry point.
    SaveText("analyticsentrypoints", "custom", std::string(1, '\0') + R"({"custom_event_name":"bonus","level":3})");
    SaveText("analyticsentrypoints", "logged", std::string(1, '\1') + R"({"a":"1","end_timed_event":true})");
    SaveText("analyticsentrypoints", "timed", std::string(1, '\2') + R"({"track":"intro","seconds":12.5})");
    // Lines instead of JSON: the session's name first, then the record itself.
    SaveText("analyticsentrypoints", "crash", std::string(1, '\3') + "session-1\nException: bad\n0 main\n1 start\n");
    SaveText("analyticsentrypoints", "dictionary", std::string(1, '\4') + kJsonTexts[0][1]);
    SaveDictionary("analyticsentrypoints", {"\"custom_event_name\"", "\"end_timed_event\"", "\"event\"", "\"data\"",
                                            "{", "}", "[", "]", ":", ",", "\n"});

    // A store the analytics store wrote, in an app home of its own.
    const std::filesystem::path home = std::filesystem::path(s_Out) / "analytics-home";
    std::filesystem::create_directories(home);
    // The paths are moved first and the shared manager is dropped after, so that the manager made
    // by the next call works under this home and not where an earlier one did.
    FoundationSetHomeDirectory(home.string());
    FoundationSetMainBundlePath(home.string());
    QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
    QNAnalyticsDBManager& db = QNAnalyticsDBManager::sharedManager();
    const char* const kSessions[] = {"session-a", "session-b", "session-c"};
    // The number is both the place in the list and the status saved, so session-a has 0, session-b
    // 1 and session-c 2.
    for (std::int64_t status = 0; status < 3; ++status)
        db.ssidDataAccess()->saveOrUpdateSSID(kSessions[status], status);
    // Three sessions with two bodies each make six events. The second body holds JSON inside a
    // JSON text, with its quote marks escaped.
    for (const char* session : kSessions)
        for (const char* body : {R"({"event":"session_start","data":"{}"})", R"({"event":"level","data":"{\"n\":2}"})"})
        {
            // Each event has a context of its own. The event is a plain pointer, used only while
            // that context lives, and is saved through the same context it was made in.
            std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
            NSManagedObject* event = QNAnalyticsCoreDataManager::sharedManager().entityForName(kQNEventEntity, *context);
            // The break leaves only the loop over the bodies; the next session is still tried.
            if (event == nullptr)
            {
                Fail("the analytics store made no event");
                break;
            }
            event->setValueForKey(std::string(session), kQNEventSSID);
            event->setValueForKey(std::string(body), kQNEventBody);
            db.eventDataAccess()->saveEvent(event, *context);
        }
    // Lets the shared manager go before its files are read here and removed further down.
    QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
    // Finds the store by its extension at any depth, so this code need not know where under the
    // home it was put.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().extension() == ".db")
        {
            const std::string file = ReadText(entry.path());
            // The leading 1 marks a whole store file; the row stream below starts with 0 instead.
            SaveText("analyticsstore", "store", std::string(1, '\1') + file);
        }
    // Rows: byte 1 odd a session (name, status, time), even an event
    // (session, body); each value a kind byte and its bytes.
    const std::string name = "session-a";
    const std::string body = R"({"event":"level"})";
    // Packs a text as kind 3, a length byte and its bytes: "session-a" becomes 03 09 and nine
    // letters. The single length byte limits a text to 255 bytes.
    auto text = [](const std::string& t) { return std::string(1, '\3') + char(t.size()) + t; };
    // After the leading zero byte comes a session row, with the name, a kind 1 value and a kind 2
    // value, and then an event row that names the same session and has the body as its text.
    const std::string rows = std::string(1, '\0') + '\1' + text(name) + "\1\x81" + "\2\x30" + '\0' + text(name) +
                             text(body) + '\1' + text("session-b") + "\1\x82" + "\0";
    SaveText("analyticsstore", "rows", rows);

    // Answers (count, then two bytes each), then rows: a name, a status, a
    // time and records, each with a body.
    std::string upload;
    upload += char(3);
    for (int status : {200, 500, 201})
    {
        // The two bytes hold the status less 100, halved, and the remainder: 200 gives 50 and 0,
        // 500 gives 200 and 0, 201 gives 50 and 1. So 100 + 2 * first + second gives the status
        // back, up to 611.
        const int v = status - 100;
        upload += char(v / 2 / 1);
        upload += char(v % 2);
    }
    upload += char(2);
    for (const char* session : {"abc", "def"})
    {
        // The length goes before the name, as nothing marks the name's end.
        upload += char(std::strlen(session));
        upload += session;
        upload += char(1);
        upload += char(5);
        // The record count has to match the loop below, or the next session's name would be read
        // as part of a record.
        upload += char(2);
        for (int r = 0; r < 2; ++r)
        {
            upload += char(1);
            // The body's length, 17, has to fit one byte just as the name's does.
            upload += char(std::strlen(body.c_str()));
            upload += body;
        }
    }
    SaveText("sessionupload", "two-sessions", upload);

    // A block folder as the event block writes it, split by 0xFF.
    const std::filesystem::path archive = std::filesystem::path(s_Out) / "archive-made";
    std::filesystem::create_directories(archive);
    {
        using namespace OrvanEngine::CloudWebService;
        EventBlock block;
        block.basePath = archive.string();
        block.header = R"({"common":{"appid":"app","sessionid":42}})";
        block.group = "group-1";
        // The records are made with new and handed over as plain pointers. Nothing here deletes
        // them directly; the block's Clear is called once the folder has been read.
        block.records.push_back(new QueuedEventRecord(R"({"type":"analytics.appStart.v1","msg":{}})", "group-1", 0));
        block.records.push_back(new QueuedEventRecord(R"({"type":"custom.v1","msg":{"n":1}})", "group-1", 3));
        // The id is assigned before the write, and the folder's path is asked for only after both.
        block.AssignId();
        // After a failure the code still goes on. ReadText gives an empty text for a file it
        // cannot open, so the seed would then have its separators with nothing between them.
        if (!block.WriteBlock())
            Fail("the event block did not write its folder");
        const std::filesystem::path folder = block.FolderPath();
        std::string input(1, char(17));
        input += folder.filename().string();
        // The folder's name comes first, then each file after its own 0xFF, always in the order e,
        // s, g.
        for (const char* file : {"e", "s", "g"})
            input += '\xFF' + ReadText(folder / file);
        SaveText("event_archive", "block", input);
        block.Clear();
    }
    std::filesystem::remove_all(archive);
    std::filesystem::remove_all(home);
    // These paths hold for the whole process, and the folder they point to has just been removed,
    // so they must not stay as they are.
    FoundationSetHomeDirectory("");
    FoundationSetMainBundlePath("");
}

// Records two command streams, one that sets global values and one of clears and draws, and puts
// the header word in front of each.
void CommandBufferSeeds()
{
    // The header word: the node count, bit 16 the global-state flag.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float color[4] = {0.1f, 0.2f, 0.3f, 1};
    const float values[4] = {1, 2, 3, 4};
    for (int variant = 0; variant < 2; ++variant)
    {
        // Each variant gets a new buffer, so no command of the first stream gets into the second.
        // The recorder works on that buffer by reference, and the buffer is released at the end of
        // the pass.
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        CommandRecorder recorder(*buffer);
        if (variant == 0)
        {
            recorder.GlobalFloat(7, 2.5f);
            recorder.GlobalVector(8, values);
            recorder.GlobalArray(RenderCommandType::GlobalFloatArray, 9, values, 4);
            // One vector is four floats, so a count of 1 covers the same array that the float
            // command above covers with a count of 4.
            recorder.GlobalArray(RenderCommandType::GlobalVectorArray, 10, values, 1);
            recorder.NoOp(3);
        }
        else
        {
            recorder.Clear(color, 7, 1.0f, 0);
            recorder.GetTemporaryRenderTarget(11, 64, 32, 0, 24, 1, 0, 1);
            recorder.DrawProcedural(matrix, 0, 0, 0, 3, 1, nullptr, 0);
            recorder.DrawMesh(matrix, 0, 0, 0, 0, nullptr, 0);
            recorder.DrawRenderer(0, 0, 0, 0);
        }
        // Only the globals stream carries the flag. With five nodes its header would be 0x10005; a
        // draw stream with five would have just 5.
        const std::uint32_t header = buffer->m_RenderNodeCount | (variant == 0 ? 0x10000u : 0u);
        Bytes input(4);
        // Copied as it lies in memory, so the header has the byte order of the machine that makes
        // the seeds.
        std::memcpy(input.data(), &header, 4);
        // The commands are copied out while the buffer still holds them, which has to happen
        // before Release.
        input.insert(input.end(), buffer->m_Commands.data, buffer->m_Commands.data + buffer->m_Commands.size);
        SaveRaw("commandbuffer", variant == 0 ? "globals" : "draws", input);
        buffer->Release();
    }
}

// Cooks the same mesh twice, first as triangles and then as a convex hull. An empty result means
// that cooking failed; it is reported, and the other form is still tried.
void PhysicsMeshSeeds(Mesh& mesh)
{
    for (bool convex : {false, true})
    {
        dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
        CookCollisionMeshForPlatform(mesh, convex, 0, bytes);
        if (bytes.empty())
        {
            Fail(std::string("cannot cook the physics seed mesh") + (convex ? " as a hull" : ""));
            continue;
        }
        SaveRaw("physicsmesh", convex ? "hull" : "triangles", Bytes(bytes.begin(), bytes.end()));
    }
}

// Gives each format one small image with made-up data. The decoders take any bits as a block, so
// what counts is that the data has the length the format needs.
void TextureDecodeSeeds()
{
    // Header: format, width, height, destination width and height, region
    // x, y, width, height; then the data at the size the format gives.
    const TextureFormat kFormats[] = {
        TextureFormat::DXT1,          TextureFormat::DXT3,          TextureFormat::DXT5,
        TextureFormat::ETC1_RGB8,     TextureFormat::ETC2_RGB8,     TextureFormat::ETC2_RGBA8,
        TextureFormat::ETC2_RGB8A1,   TextureFormat::EAC_R11,       TextureFormat::EAC_RG11,
        TextureFormat::PVRTC_RGB_4BPP, TextureFormat::PVRTC_RGBA_2BPP, TextureFormat::ATC_RGBA,
        TextureFormat::ASTC_RGB_4x4,  TextureFormat::ASTC_RGBA_8x8, TextureFormat::RGB565,
        TextureFormat::RGBAHalf,      TextureFormat::ARGB4444,      TextureFormat::Alpha8};
    for (TextureFormat format : kFormats)
    {
        // Eight is a whole number of blocks for every format listed: one block of ASTC 8x8, or two
        // by two blocks of the 4x4 kinds.
        const int side = 8;
        const std::int64_t size = CalculateImageSize(side, side, format);
        // A format for which no size can be worked out gets no seed, and no report either.
        if (size <= 0)
            continue;
        // Source and destination are both 8 by 8. The region starts at 2, 2 and is 4 by 4, so it
        // ends at 6, inside the image, yet touches all four 4x4 blocks and lines up with none.
        Bytes input = {std::uint8_t(int(format)), side, side, side, side, 2, 2, 4, 4};
        // Bytes that vary but are the same on each run: 11, 48, 85 and so on, kept to eight bits,
        // so i = 7 gives 270 and is stored as 14.
        for (std::int64_t i = 0; i < size; ++i)
            input.push_back(std::uint8_t(i * 37 + 11));
        SaveRaw("texturedecode", "format-" + std::to_string(int(format)), input);
    }
}

// Packs inputs for three text targets by hand. Characters go in as two bytes, low byte first, in
// all three.
void UiTextSeeds()
{
    // Input field: content type, limit, line type, then steps (op, and its
    // operands): typed characters, keys, a paste and a whole text.
    auto units = [](const std::u16string& text) {
        // The count is in UTF-16 units, not bytes: "pasted\ntext" gives 11 and then 22 bytes. The
        // braces matter, as parentheses would make a vector of that many zeros.
        Bytes out{std::uint8_t(text.size())};
        for (char16_t c : text)
        {
            out.push_back(std::uint8_t(c));
            out.push_back(std::uint8_t(c >> 8));
        }
        return out;
    };
    for (std::uint8_t type : {0, 2, 5, 9})
    {
        // The line type follows from the content type: 0, 2, 5 and 9 give 0, 2, 2 and 0.
        Bytes input = {type, 12, std::uint8_t(type % 3)};
        for (char16_t c : std::u16string(u"Ab1 é."))
        {
            // Step 0 is a typed character and has no length, since its operand is always two
            // bytes.
            input.push_back(0);
            input.push_back(std::uint8_t(c));
            input.push_back(std::uint8_t(c >> 8));
        }
        for (std::uint16_t key : {276, 275, 8, 127, 13, 97})
        {
            input.push_back(1);
            // Keys need both bytes, as some are above 255: 276 is stored as 14 01. The last byte
            // of the step is 2 for key 97 and 1 for the others.
            input.push_back(std::uint8_t(key));
            input.push_back(std::uint8_t(key >> 8));
            input.push_back(key == 97 ? 2 : 1);
        }
        // Steps 2 and 3 carry a text with its count in front, unlike the typed characters above.
        input.push_back(2);
        const Bytes paste = units(u"pasted\ntext");
        input.insert(input.end(), paste.begin(), paste.end());
        input.push_back(3);
        const Bytes whole = units(u"whole text 42");
        input.insert(input.end(), whole.begin(), whole.end());
        SaveRaw("inputfield", "type-" + std::to_string(type), input);
    }
    // The toolkit's text: region, lines, size, spacing, flags, then UTF-16
    // with colour codes and symbols.
    const std::u16string loom = u"[ff0000]Red[-] [b]bold[/b] [url=a]link[/url] :) \\n next [sub]2[/sub] [c]x[/c]";
    // The region's two sides take two bytes each, 200 and 100 with the low byte first; the other
    // four settings have one byte each.
    Bytes loomInput = {200, 0, 100, 0, 3, 16, 1, 2};
    for (char16_t c : loom)
    {
        loomInput.push_back(std::uint8_t(c));
        loomInput.push_back(std::uint8_t(c >> 8));
    }
    SaveRaw("loomtext", "codes", loomInput);
    // The last entry is a backslash and the letter n, two characters as in the seed, not a line
    // break.
    SaveDictionary("loomtext", {"[", "]", "[-]", "[b]", "[/b]", "[i]", "[u]", "[s]", "[sub]", "[sup]", "[url=",
                                "[/url]", "[c]", "[/c]", "[ff0000]", "[80]", "\\n"});
    // The layout's settings (size, extents, scale, spacing, pixel scale,
    // ratio, flags, tab size), then UTF-16 rich text.
    Bytes layout;
    // Appends a value's bytes as they lie in memory, so the settings have the byte order and float
    // format of the machine that makes the seed.
    auto put = [&layout](const void* p, std::size_t n) {
        layout.insert(layout.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    const std::int16_t fontSize = 14;
    put(&fontSize, 2);
    // The two extents, then scale, spacing and pixel scale. With the font size before them and the
    // three single bytes after, the settings come to 2 + 20 + 3 = 25 bytes, and the text must
    // start right there.
    for (float f : {160.0f, 80.0f, 1.0f, 1.0f, 1.0f})
        put(&f, 4);
    layout.push_back(16);
    layout.push_back(0x15);
    layout.push_back(4);
    // The tab and the line feed are real characters here, so the tab size set above comes into
    // play.
    for (char16_t c : std::u16string(u"<b>Bold</b> <i>it</i>\t<color=#ff0000>red</color> <size=20>big</size>\nend"))
    {
        layout.push_back(std::uint8_t(c));
        layout.push_back(std::uint8_t(c >> 8));
    }
    SaveRaw("text_layout", "rich", layout);
    SaveDictionary("text_layout", {"<b>", "</b>", "<i>", "</i>", "<color=", "</color>", "<size=", "</size>",
                                   "<material=", "</material>", "<quad ", "#ff0000", "\t", "\n"});
}
} // namespace

// The builders do not depend on each other's results. A caller that has set a home or bundle path
// of its own must set it again afterwards, because the analytics builder replaces both.
void RestSeeds(Mesh& mesh)
{
    TextSeeds();
    AdSeeds();
    AnalyticsSeeds();
    CommandBufferSeeds();
    PhysicsMeshSeeds(mesh);
    TextureDecodeSeeds();
    UiTextSeeds();
}
} // namespace FuzzSeeds
