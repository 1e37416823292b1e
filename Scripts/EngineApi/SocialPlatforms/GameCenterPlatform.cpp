/*
 * Carries script requests for Game Center sign-in, friends, users, achievements and leaderboards
 * to engine internal calls, and turns the native answers into script objects. A request stores its
 * callback in a static slot and makes the call; a wrapper later converts the result and invokes
 * that slot. Friends, users and achievement descriptions arrive in pieces instead: Clear sizes a
 * static array, Set calls fill it by index, image calls add textures and a Trigger call delivers
 * it. Board queries are GcLeaderboard objects kept in a static list. The last function registers
 * the classes under their script names.
 */
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

// Both macros fix the script class name, so a call site gives just the method name. GcLeaderboard
// calls also pass the object itself as first argument; platform calls pass no object.
#define PLATFORM_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.SocialPlatforms.GameCenter.GameCenterPlatform", method)
#define BOARD_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.SocialPlatforms.GameCenter.GcLeaderboard", method)

namespace OrvanEngine::SocialPlatforms::GameCenter
{
    using Scripting::Ref;
    using WrapperCalls::Raw;

    namespace
    {
        StringRef AsString(ScriptingStringPtr text)
        {
            return StringRef(text);
        }

        // Each use below is followed by Construct, which this helper does not call itself.
        template <class T>
        Ref<T> New()
        {
            return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        }

        // Compares by content after converting to UTF-8. A null string matches nothing, not even
        // an empty b, and testing for null first keeps a null handle away from the conversion.
        bool SameText(const StringRef& a, const char* b)
        {
            return !a.IsNull() && ScriptingStringToUTF8(a.Get()) == b;
        }

        // Gives a callback a zero-length array where nothing has been stored yet, so script code
        // can loop over the result without a null test.
        template <class Array>
        Array EmptyIfNull(Array array)
        {
            return array.IsNull() ? Array::New(0) : array;
        }
    }

    // Ties a new query to the board its results go to. The setters write through this reference,
    // and GetLoading compares it to find the query again.
    Ref<GcLeaderboard> GcLeaderboard::New(Ref<Leaderboard> board)
    {
        auto made = Ref<GcLeaderboard>(static_cast<GcLeaderboard*>(NewScriptingObject(s_ScriptingClass)));
        made->m_GenericLeaderboard = board;
        return made;
    }

    // Converts the native records one by one and replaces the board's scores in a single call. A
    // null array counts as zero records, so the board then gets an empty array, not null.
    void GcLeaderboard::SetScores(Scripting::ArrayRef<GcScoreData> scores)
    {
        // Without a board there is nowhere to put results, so they are dropped; the other setters
        // follow the same rule.
        if (m_GenericLeaderboard == nullptr)
            return;
        const std::int32_t count = scores.IsNull() ? 0 : scores.Length();
        ScoreArray converted = ScoreArray::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            converted[i] = scores[i].ToScore();
        m_GenericLeaderboard->SetScores(converted);
    }

    void GcLeaderboard::SetLocalScore(GcScoreData score)
    {
        if (m_GenericLeaderboard != nullptr)
            m_GenericLeaderboard->SetLocalUserScore(score.ToScore());
    }

    void GcLeaderboard::SetMaxRange(std::uint32_t range)
    {
        if (m_GenericLeaderboard != nullptr)
            m_GenericLeaderboard->SetMaxRange(range);
    }

    void GcLeaderboard::SetTitle(StringRef title)
    {
        if (m_GenericLeaderboard != nullptr)
            m_GenericLeaderboard->SetTitle(title);
    }

    // Passes this object along with the query, which is also how Loading and Dispose say which
    // query they mean. A null userIDs handle goes through as null, the form LoadScores uses for a
    // board without a user filter.
    void GcLeaderboard::Internal_LoadScores(StringRef category, std::int32_t from, std::int32_t count,
                                            Scripting::ArrayRef<StringRef> userIDs, std::int32_t playerScope,
                                            std::int32_t timeScope)
    {
        BOARD_ICALL("Internal_LoadScores")
            .Call<void>(Raw(this), category.Get(), from, count, reinterpret_cast<ScriptingArrayPtr>(userIDs.Get()),
                        playerScope, timeScope);
    }

    // The internal call answers with a 32-bit integer, and any nonzero value counts as true. The
    // sign-in queries below are read the same way.
    bool GcLeaderboard::Loading() { return BOARD_ICALL("Loading").Call<std::int32_t>(Raw(this)) != 0; }

    void GcLeaderboard::Dispose() { BOARD_ICALL("Dispose").Call<void>(Raw(this)); }

    void GcLeaderboard::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { Dispose(); });
    }

    // Gate for the requests that need a player. It asks get_localUser, so the check may itself
    // refresh a user that still holds the default ID. On failure it has only logged: a caller with
    // a callback must still answer it.
    bool GameCenterPlatform::VerifyAuthentication()
    {
        if (get_localUser()->get_authenticated())
            return true;
        Debug::Log("Not authenticated to Game Center: the request is refused.");
        return false;
    }

    // Makes the user on first need and then returns the same object until ResetStatics drops it.
    Ref<LocalUser> GameCenterPlatform::get_localUser()
    {
        if (m_LocalUser == nullptr)
        {
            m_LocalUser = New<LocalUser>();
            m_LocalUser->Construct();
        }
        // Catches a player whom native code already reports as signed in while the user still
        // holds the default ID. Once a real ID is stored the texts differ, so later reads cost one
        // internal call and skip the five fetches in PopulateLocalUser.
        if (PLATFORM_ICALL("Internal_Authenticated").Call<std::int32_t>() != 0 &&
            SameText(m_LocalUser->get_id(), kDefaultUserID))
            PopulateLocalUser();
        return m_LocalUser;
    }

    // Updates the existing object in place, so references that scripts already hold see the new
    // values. Every fetched field is overwritten, whatever the sign-in state is.
    void GameCenterPlatform::PopulateLocalUser()
    {
        // An answer may come before anything read the local user: it is made
        // here as the getter makes it.
        if (m_LocalUser == nullptr)
        {
            // Calling get_localUser here instead could recurse without end: with a player signed
            // in and the default ID still in place, the getter calls this method.
            m_LocalUser = New<LocalUser>();
            m_LocalUser->Construct();
        }
        m_LocalUser->SetAuthenticated(PLATFORM_ICALL("Internal_Authenticated").Call<std::int32_t>() != 0);
        m_LocalUser->SetUserName(AsString(PLATFORM_ICALL("Internal_UserName").Call<ScriptingStringPtr>()));
        m_LocalUser->SetUserID(AsString(PLATFORM_ICALL("Internal_UserID").Call<ScriptingStringPtr>()));
        m_LocalUser->SetUnderage(PLATFORM_ICALL("Internal_Underage").Call<std::int32_t>() != 0);
        // The internal call must return a Texture2D or null, since static_cast does not check the
        // type.
        m_LocalUser->SetImage(
            Ref<Texture2D>(static_cast<Texture2D*>(PLATFORM_ICALL("Internal_UserImage").Call<ScriptingObjectPtr>())));
    }

    // Makes no sign-in check, since this is the request that signs the player in. The answer comes
    // to AuthenticateCallbackWrapper.
    void GameCenterPlatform::Authenticate(Ref<BoolCallback> callback)
    {
        // The slot is filled before the internal call because native code may answer during that
        // call; filled afterwards, the answer would find an earlier callback or none. The other
        // requests keep this order too.
        s_AuthenticateCallback = callback;
        PLATFORM_ICALL("Internal_Authenticate").Call<void>();
    }

    // Goes to native code whatever the sign-in state. The callback gets just a bool, and the
    // friends themselves are read from the local user.
    void GameCenterPlatform::LoadFriends(Ref<BoolCallback> callback)
    {
        s_FriendsCallback = callback;
        PLATFORM_ICALL("Internal_LoadFriends").Call<void>();
    }

    void GameCenterPlatform::LoadUsers(Scripting::ArrayRef<StringRef> userIDs, Ref<UsersCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            // The refusal is answered inside the call and leaves s_UsersCallback alone, so an
            // earlier request still waiting keeps its callback. The other gated requests with a
            // callback refuse in the same way, with an empty array or false.
            callback->Invoke(UserProfileArray::New(0));
            return;
        }
        s_UsersCallback = callback;
        PLATFORM_ICALL("Internal_LoadUsers").Call<void>(reinterpret_cast<ScriptingArrayPtr>(userIDs.Get()));
    }

    // Results gather in s_adCache, and TriggerAchievementDescriptionCallback delivers them.
    void GameCenterPlatform::LoadAchievementDescriptions(Ref<AchievementDescriptionsCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            callback->Invoke(DescriptionArray::New(0));
            return;
        }
        s_AchievementDescriptionLoaderCallback = callback;
        PLATFORM_ICALL("Internal_LoadAchievementDescriptions").Call<void>();
    }

    // Unlike descriptions, achievements come back as one complete array, through
    // AchievementCallbackWrapper.
    void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            callback->Invoke(AchievementArray::New(0));
            return;
        }
        s_AchievementLoaderCallback = callback;
        PLATFORM_ICALL("Internal_LoadAchievements").Call<void>();
    }

    void GameCenterPlatform::ReportProgress(StringRef id, double progress, Ref<BoolCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            callback->Invoke(false);
            return;
        }
        s_ProgressCallback = callback;
        PLATFORM_ICALL("Internal_ReportProgress").Call<void>(id.Get(), progress);
    }

    // ScoreCallbackWrapper reports the outcome. Its slot is separate from the ones LoadScores
    // uses, so sending a score and loading scores can overlap.
    void GameCenterPlatform::ReportScore(std::int64_t score, StringRef board, Ref<BoolCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            callback->Invoke(false);
            return;
        }
        s_ScoreCallback = callback;
        PLATFORM_ICALL("Internal_ReportScore").Call<void>(score, board.Get());
    }

    // Loads by category and gives the scores themselves to the callback, through
    // ScoreLoaderCallbackWrapper. No GcLeaderboard is made, so GetLoading does not see this
    // request.
    void GameCenterPlatform::LoadScores(StringRef category, Ref<ScoresCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            callback->Invoke(ScoreArray::New(0));
            return;
        }
        s_ScoreLoaderCallback = callback;
        PLATFORM_ICALL("Internal_LoadScores").Call<void>(category.Get());
    }

    // Loads into a script board. The callback gets just success or failure; it is the setters of
    // the GcLeaderboard made here that write scores, title and range into the board.
    void GameCenterPlatform::LoadScores(Ref<Leaderboard> board, Ref<BoolCallback> callback)
    {
        if (!VerifyAuthentication())
        {
            callback->Invoke(false);
            return;
        }
        s_LeaderboardCallback = callback;
        Ref<GcLeaderboard> query = GcLeaderboard::New(board);
        // An array has a fixed length, so adding a query copies the list into one that is a slot
        // longer. With 2 queries stored, grown has length 3, entries 0 and 1 are copied and the
        // new query goes to index 2.
        const std::int32_t count = m_GcBoards.IsNull() ? 0 : m_GcBoards.Length();
        auto grown = Scripting::ArrayRef<Ref<GcLeaderboard>>::New(count + 1);
        for (std::int32_t i = 0; i < count; ++i)
            grown[i] = m_GcBoards[i];
        grown[count] = query;
        // The query is listed before its load starts, so GetLoading can find it as soon as native
        // work begins, and the list keeps it referenced afterwards.
        m_GcBoards = grown;
        Scripting::ArrayRef<StringRef> users = board->GetUserFilter();
        // A null filter and an empty one both go to native code as a null array, so it sees a
        // single form of "no filter"; a filter with one or more users is passed as it is.
        query->Internal_LoadScores(board->m_ID, board->m_Range.from, board->m_Range.count,
                                   !users.IsNull() && users.Length() > 0 ? users : Scripting::ArrayRef<StringRef>(),
                                   board->m_UserScope, board->m_TimeScope);
    }

    // Matches boards by object identity, not by ID: a second Leaderboard object with the same ID
    // is not found.
    bool GameCenterPlatform::GetLoading(Ref<Leaderboard> board)
    {
        if (!VerifyAuthentication())
            return false;
        const std::int32_t count = m_GcBoards.IsNull() ? 0 : m_GcBoards.Length();
        for (std::int32_t i = 0; i < count; ++i)
            if (m_GcBoards[i]->m_GenericLeaderboard.Get() == board.Get())
                return m_GcBoards[i]->Loading();
        return false;
    }

    void GameCenterPlatform::ShowAchievementsUI() { PLATFORM_ICALL("Internal_ShowAchievementsUI").Call<void>(); }

    void GameCenterPlatform::ShowLeaderboardUI() { PLATFORM_ICALL("Internal_ShowLeaderboardUI").Call<void>(); }

    void GameCenterPlatform::ShowLeaderboardUI(StringRef leaderboardID, std::int32_t timeScope)
    {
        PLATFORM_ICALL("Internal_ShowSpecificLeaderboardUI").Call<void>(leaderboardID.Get(), timeScope);
    }

    // Goes out without a sign-in check; TriggerResetAchievementCallback reports the outcome.
    void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
    {
        s_ResetAchievements = callback;
        PLATFORM_ICALL("Internal_ResetAllAchievements").Call<void>();
    }

    // The flag crosses as a 32-bit integer, 1 or 0, the same form in which the internal calls here
    // return flags.
    void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value)
    {
        PLATFORM_ICALL("Internal_ShowDefaultAchievementBanner").Call<void>(std::int32_t(value ? 1 : 0));
    }

    // Returns a fresh board that no query knows yet; passing it to LoadScores is what makes a
    // GcLeaderboard for it.
    Ref<Leaderboard> GameCenterPlatform::CreateLeaderboard()
    {
        Ref<Leaderboard> board = New<Leaderboard>();
        board->Construct();
        return board;
    }

    Ref<Achievement> GameCenterPlatform::CreateAchievement()
    {
        Ref<Achievement> achievement = New<Achievement>();
        achievement->Construct();
        return achievement;
    }

    // The user is refreshed first, even when no callback waits, so that the callback already sees
    // the new name, ID and sign-in state.
    void GameCenterPlatform::AuthenticateCallbackWrapper(std::int32_t result)
    {
        PopulateLocalUser();
        if (s_AuthenticateCallback == nullptr)
            return;
        // The callback is moved out and the slot emptied before the call. If the callback itself
        // calls Authenticate, its new callback stays in the slot; clearing after Invoke would
        // erase it.
        Ref<BoolCallback> callback = s_AuthenticateCallback;
        s_AuthenticateCallback = nullptr;
        // Exactly 1 means success: 0 gives false, and so does 2.
        callback->Invoke(result == 1);
    }

    void GameCenterPlatform::ClearFriends(std::int32_t size) { SafeClearArray(&s_friends, size); }

    // The record stores itself into the array. The entry must be in place before SetFriendImage
    // runs for the same index, because the texture is set on that object.
    void GameCenterPlatform::SetFriends(GcUserProfileData data, std::int32_t index) { data.AddToArray(s_friends, index); }

    void GameCenterPlatform::SetFriendImage(TextureRef texture, std::int32_t index)
    {
        SafeSetUserImage(&s_friends, texture, index);
    }

    // The gathered friends are attached to the local user before the callback runs, since the
    // callback carries just a bool. This happens whatever result is.
    void GameCenterPlatform::TriggerFriendsCallbackWrapper(std::int32_t result)
    {
        if (!s_friends.IsNull())
            get_localUser()->SetFriends(s_friends);
        if (s_FriendsCallback != nullptr)
            s_FriendsCallback->Invoke(result == 1);
    }

    // Users take the same steps as friends but in an array of their own, so the two kinds of
    // answer can interleave without mixing entries.
    void GameCenterPlatform::ClearUsers(std::int32_t size) { SafeClearArray(&s_users, size); }

    void GameCenterPlatform::SetUser(GcUserProfileData data, std::int32_t index) { data.AddToArray(s_users, index); }

    void GameCenterPlatform::SetUserImage(TextureRef texture, std::int32_t index)
    {
        SafeSetUserImage(&s_users, texture, index);
    }

    void GameCenterPlatform::TriggerUsersCallbackWrapper()
    {
        if (s_UsersCallback != nullptr)
            s_UsersCallback->Invoke(EmptyIfNull(s_users));
    }

    // Makes a new array just when the length differs. With 3 descriptions cached, size 3 keeps the
    // array and its entries for SetAchievementDescription to overwrite, while size 5 allocates a
    // new array of five.
    void GameCenterPlatform::ClearAchievementDescriptions(std::int32_t size)
    {
        if (s_adCache.IsNull() || s_adCache.Length() != size)
            s_adCache = DescriptionArray::New(size);
    }

    // Relies on ClearAchievementDescriptions having run with a size greater than index.
    void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t index)
    {
        s_adCache[index] = data.ToAchievementDescription();
    }

    void GameCenterPlatform::SetAchievementDescriptionImage(TextureRef texture, std::int32_t index)
    {
        // With 3 descriptions, indices 0 to 2 pass, while -1 and 3 are logged and dropped. The
        // null test comes first because Length needs an array.
        if (s_adCache.IsNull() || index < 0 || index >= s_adCache.Length())
        {
            Debug::Log("Achievement description image index out of bounds");
            return;
        }
        s_adCache[index]->SetImage(texture);
    }

    // A null cache means that no answer has sized it, and nothing is called. A zero-length cache
    // is an answer: it is logged and still delivered, so the script learns that the load finished.
    void GameCenterPlatform::TriggerAchievementDescriptionCallback()
    {
        if (s_AchievementDescriptionLoaderCallback == nullptr || s_adCache.IsNull())
            return;
        if (s_adCache.Length() == 0)
            Debug::Log("No achievement descriptions returned");
        s_AchievementDescriptionLoaderCallback->Invoke(s_adCache);
    }

    // Returns before any conversion when no callback is set. A null result is treated like an
    // empty one: logged, then delivered as a zero-length array.
    void GameCenterPlatform::AchievementCallbackWrapper(Scripting::ArrayRef<GcAchievementData> result)
    {
        if (s_AchievementLoaderCallback == nullptr)
            return;
        const std::int32_t count = result.IsNull() ? 0 : result.Length();
        if (count == 0)
            Debug::Log("No achievements returned");
        AchievementArray converted = AchievementArray::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            converted[i] = result[i].ToAchievement();
        s_AchievementLoaderCallback->Invoke(converted);
    }

    // The callback stays in its slot, so another native answer without a new request invokes it
    // again; the score, leaderboard and reset wrappers behave alike.
    void GameCenterPlatform::ProgressCallbackWrapper(bool success)
    {
        if (s_ProgressCallback != nullptr)
            s_ProgressCallback->Invoke(success);
    }

    void GameCenterPlatform::ScoreCallbackWrapper(bool success)
    {
        if (s_ScoreCallback != nullptr)
            s_ScoreCallback->Invoke(success);
    }

    // Converts records as GcLeaderboard::SetScores does, but gives them to the callback and
    // touches no board. An empty result is delivered without a log line.
    void GameCenterPlatform::ScoreLoaderCallbackWrapper(Scripting::ArrayRef<GcScoreData> result)
    {
        if (s_ScoreLoaderCallback == nullptr)
            return;
        const std::int32_t count = result.IsNull() ? 0 : result.Length();
        ScoreArray converted = ScoreArray::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            converted[i] = result[i].ToScore();
        s_ScoreLoaderCallback->Invoke(converted);
    }

    void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
    {
        if (s_LeaderboardCallback != nullptr)
            s_LeaderboardCallback->Invoke(success);
    }

    // The result is already a bool here, so it needs no comparison with 1 as the sign-in and
    // friends answers do.
    void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
    {
        if (s_ResetAchievements != nullptr)
            s_ResetAchievements->Invoke(result);
    }

    // Serves both friends and users. A bad index costs one picture, not the whole answer: it is
    // logged and the method returns, so the Trigger call can still deliver the rest.
    void GameCenterPlatform::SafeSetUserImage(UserProfileArray* array, TextureRef texture, std::int32_t index)
    {
        if (array->IsNull() || index < 0 || index >= array->Length())
        {
            Debug::Log("Failed to set user image: index out of bounds of the array");
            Debug::Log("The user image is dropped");
            return;
        }
        (*array)[index]->SetImage(texture);
    }

    // Takes a pointer because it may put a new array in the caller's static. When the length
    // already matches nothing changes, and old entries remain until Set calls overwrite them.
    void GameCenterPlatform::SafeClearArray(UserProfileArray* array, std::int32_t size)
    {
        if (array->IsNull() || array->Length() != size)
            *array = UserProfileArray::New(size);
    }

    void GameCenterPlatform::ResetStatics()
    {
        s_AuthenticateCallback = s_FriendsCallback = s_ProgressCallback = s_ScoreCallback = nullptr;
        s_LeaderboardCallback = s_ResetAchievements = nullptr;
        s_AchievementDescriptionLoaderCallback = nullptr;
        s_AchievementLoaderCallback = nullptr;
        s_ScoreLoaderCallback = nullptr;
        s_UsersCallback = nullptr;
        // The arrays become zero-length, not null. TriggerAchievementDescriptionCallback shows the
        // difference: it stays silent on null but delivers an empty array.
        s_adCache = DescriptionArray::New(0);
        s_friends = UserProfileArray::New(0);
        s_users = UserProfileArray::New(0);
        m_LocalUser = nullptr;
        m_GcBoards = Scripting::ArrayRef<Ref<GcLeaderboard>>::New(0);
    }

    // Describes the classes to the scripting runtime. The text names are a contract: native code
    // calls the wrappers by name, so renaming a C++ method must leave its string unchanged.
    void RegisterGameCenterPlatformClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine.SocialPlatforms.GameCenter";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kPrivateStatic = kMethodAttributePrivate | kMethodAttributeStatic;
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        const ScriptingClassPtr delegate = System::MulticastDelegate::s_ScriptingClass;
        // The five callback types derive from MulticastDelegate, while GcLeaderboard and the
        // platform class derive from Object.
        Scripting::ClassBuilder<BoolCallback>(image, kNamespace, "BoolCallback", delegate).Register();
        Scripting::ClassBuilder<AchievementDescriptionsCallback>(image, kNamespace, "AchievementDescriptionsCallback",
                                                                 delegate)
            .Register();
        Scripting::ClassBuilder<AchievementsCallback>(image, kNamespace, "AchievementsCallback", delegate).Register();
        Scripting::ClassBuilder<ScoresCallback>(image, kNamespace, "ScoresCallback", delegate).Register();
        Scripting::ClassBuilder<UsersCallback>(image, kNamespace, "UsersCallback", delegate).Register();
        {
            // The braces limit this builder to GcLeaderboard, so the platform class can use the
            // same variable name below.
            Scripting::ClassBuilder<GcLeaderboard> builder(image, kNamespace, "GcLeaderboard", root);
            ORVAN_SCRIPTING_FIELD(builder, m_InternalLeaderboard);
            ORVAN_SCRIPTING_FIELD(builder, m_GenericLeaderboard);
            ORVAN_SCRIPTING_METHOD(builder, SetScores);
            ORVAN_SCRIPTING_METHOD(builder, SetLocalScore);
            ORVAN_SCRIPTING_METHOD(builder, SetMaxRange);
            ORVAN_SCRIPTING_METHOD(builder, SetTitle);
            ORVAN_SCRIPTING_METHOD(builder, Loading);
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            builder.Register();
        }
        Scripting::ClassBuilder<GameCenterPlatform> builder(image, kNamespace, "GameCenterPlatform", root);
        // The virtual methods below implement this interface. Each Platform_ override is
        // registered under its plain name, without the prefix.
        builder.Interface(ISocialPlatform::s_ScriptingClass);
        {
            using G = GameCenterPlatform;
            using BoolCallbackRef = Ref<BoolCallback>;
            constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
            builder.Method<&G::Platform_localUser>("get_localUser", kVirtual);
            builder.Method<&G::Platform_LoadUsers>("LoadUsers", kVirtual);
            builder.Method<&G::Platform_ReportProgress>("ReportProgress", kVirtual);
            builder.Method<&G::Platform_LoadAchievementDescriptions>("LoadAchievementDescriptions", kVirtual);
            builder.Method<&G::Platform_LoadAchievements>("LoadAchievements", kVirtual);
            builder.Method<&G::Platform_CreateAchievement>("CreateAchievement", kVirtual);
            builder.Method<&G::Platform_ReportScore>("ReportScore", kVirtual);
            // LoadScores has two overloads, so the cast picks one by its parameter types; the
            // board overload is registered further down under the same script name.
            builder.Method<static_cast<void (G::*)(StringRef, Ref<ScoresCallback>)>(&G::Platform_LoadScores)>(
                "LoadScores", kVirtual);
            builder.Method<&G::Platform_CreateLeaderboard>("CreateLeaderboard", kVirtual);
            builder.Method<&G::Platform_ShowAchievementsUI>("ShowAchievementsUI", kVirtual);
            builder.Method<static_cast<void (G::*)()>(&G::Platform_ShowLeaderboardUI)>("ShowLeaderboardUI", kVirtual);
            builder.Method<&G::Platform_Authenticate>("Authenticate", kVirtual);
            builder.Method<&G::Platform_LoadFriends>("LoadFriends", kVirtual);
            builder.Method<static_cast<void (G::*)(Ref<Leaderboard>, BoolCallbackRef)>(&G::Platform_LoadScores)>(
                "LoadScores", kVirtual);
            builder.Method<&G::Platform_GetLoading>("GetLoading", kVirtual);
            // This static form takes an ID and a time scope and goes straight to the request; the
            // form without arguments is the virtual one above.
            builder.Method<static_cast<void (*)(StringRef, std::int32_t)>(&G::ShowLeaderboardUI)>("ShowLeaderboardUI",
                                                                                                  kStatic);
            builder.Method<&G::ResetAllAchievements>("ResetAllAchievements", kStatic);
            builder.Method<&G::ShowDefaultAchievementCompletionBanner>("ShowDefaultAchievementCompletionBanner", kStatic);
        }
        // The builder gets the address of each static, not its present value, so what is stored
        // there later is still reached through it.
        builder.StaticField("s_AuthenticateCallback", &GameCenterPlatform::s_AuthenticateCallback, kFieldAttributePrivate);
        builder.StaticField("s_FriendsCallback", &GameCenterPlatform::s_FriendsCallback, kFieldAttributePrivate);
        builder.StaticField("s_AchievementDescriptionLoaderCallback",
                            &GameCenterPlatform::s_AchievementDescriptionLoaderCallback, kFieldAttributePrivate);
        builder.StaticField("s_AchievementLoaderCallback", &GameCenterPlatform::s_AchievementLoaderCallback,
                            kFieldAttributePrivate);
        builder.StaticField("s_ProgressCallback", &GameCenterPlatform::s_ProgressCallback, kFieldAttributePrivate);
        builder.StaticField("s_ScoreCallback", &GameCenterPlatform::s_ScoreCallback, kFieldAttributePrivate);
        builder.StaticField("s_ScoreLoaderCallback", &GameCenterPlatform::s_ScoreLoaderCallback, kFieldAttributePrivate);
        builder.StaticField("s_LeaderboardCallback", &GameCenterPlatform::s_LeaderboardCallback, kFieldAttributePrivate);
        builder.StaticField("s_UsersCallback", &GameCenterPlatform::s_UsersCallback, kFieldAttributePrivate);
        builder.StaticField("s_adCache", &GameCenterPlatform::s_adCache, kFieldAttributePrivate);
        builder.StaticField("s_friends", &GameCenterPlatform::s_friends, kFieldAttributePrivate);
        builder.StaticField("s_users", &GameCenterPlatform::s_users, kFieldAttributePrivate);
        builder.StaticField("s_ResetAchievements", &GameCenterPlatform::s_ResetAchievements, kFieldAttributePrivate);
        // Despite the m_ prefix, this field and the next are static and shared by all platform
        // objects.
        builder.StaticField("m_LocalUser", &GameCenterPlatform::m_LocalUser, kFieldAttributePrivate);
        builder.StaticField("m_GcBoards", &GameCenterPlatform::m_GcBoards, kFieldAttributePrivate);
        builder.Method<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::ClearFriends>("ClearFriends", kPrivateStatic);
        builder.Method<&GameCenterPlatform::SetFriends>("SetFriends", kPrivateStatic);
        builder.Method<&GameCenterPlatform::SetFriendImage>("SetFriendImage", kPrivateStatic);
        builder.Method<&GameCenterPlatform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper",
                                                                           kPrivateStatic);
        builder.Method<&GameCenterPlatform::ClearUsers>("ClearUsers", kPrivateStatic);
        builder.Method<&GameCenterPlatform::SetUser>("SetUser", kPrivateStatic);
        builder.Method<&GameCenterPlatform::SetUserImage>("SetUserImage", kPrivateStatic);
        builder.Method<&GameCenterPlatform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::ClearAchievementDescriptions>("ClearAchievementDescriptions",
                                                                          kPrivateStatic);
        builder.Method<&GameCenterPlatform::SetAchievementDescription>("SetAchievementDescription", kPrivateStatic);
        builder.Method<&GameCenterPlatform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage",
                                                                            kPrivateStatic);
        builder.Method<&GameCenterPlatform::TriggerAchievementDescriptionCallback>(
            "TriggerAchievementDescriptionCallback", kPrivateStatic);
        builder.Method<&GameCenterPlatform::AchievementCallbackWrapper>("AchievementCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper", kPrivateStatic);
        builder.Method<&GameCenterPlatform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback",
                                                                             kPrivateStatic);
        builder.Method<&GameCenterPlatform::PopulateLocalUser>("PopulateLocalUser", kPrivateStatic);
        builder.Method<&GameCenterPlatform::SafeSetUserImage>("SafeSetUserImage", kPrivateStatic);
        // The property refers to its getter by text, so this name must match the one registered
        // for Platform_localUser.
        builder.Property("localUser", "get_localUser");
        builder.Register();
    }
}
