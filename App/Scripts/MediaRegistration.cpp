/*
 * Describes the music-library classes to the script runtime, so that scripts can find their fields
 * and methods by name. Each class gets a builder that is given its parent class, then its members,
 * and is finished by Register(). Parents come before children: the engine's component class has to
 * exist already, the manager base is registered ahead of the event receiver derived from it, and
 * the receiver ahead of the delegate types nested in it. The single entry point runs the three
 * groups in turn on one image.
 */
#include "App/Scripts/MediaRegistration.h"

#include "App/Scripts/MediaPlayerBinding.h"
#include "App/Scripts/MediaPlayerEventReceiver.h"
#include "App/Scripts/MediaPlaylist.h"
#include "App/Scripts/MediaTrack.h"
#include "App/Scripts/PluginManagerBase.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AppScripts
{
    namespace
    {
        constexpr char kNamespace[] = "";
        // For methods registered under a spelled-out name, where the static attribute is passed by
        // hand. It carries the public bit as well because the argument gives the complete set of
        // attributes.
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;

        // Each record has its own block, so one builder is finished and gone before the next
        // begins. The parent passed to a builder has to agree with the C++ base: the track is a
        // plain object, the playlist a component.
        void RegisterRecords(ScriptingImagePtr image)
        {
            {
                Scripting::ClassBuilder<MediaTrack> builder(image, kNamespace, "MediaTrack",
                                                            GetScriptingCorlibClasses().m_Object);
                // The fields follow the order in which MediaTrack declares them; a field added to
                // the class needs its line here before scripts can see it.
                ORVAN_SCRIPTING_FIELD(builder, artist);
                ORVAN_SCRIPTING_FIELD(builder, title);
                ORVAN_SCRIPTING_FIELD(builder, assetURL);
                ORVAN_SCRIPTING_FIELD(builder, duration);
                ORVAN_SCRIPTING_FIELD(builder, genre);
                ORVAN_SCRIPTING_FIELD(builder, album);
                ORVAN_SCRIPTING_FIELD(builder, composer);
                ORVAN_SCRIPTING_FIELD(builder, hasProtectedContent);
                ORVAN_SCRIPTING_FIELD(builder, isReadable);
                ORVAN_SCRIPTING_FIELD(builder, isExportable);
                ORVAN_SCRIPTING_FIELD(builder, unreadableReason);
                // ".ctor" is the runtime's name for an instance constructor. Binding it to
                // Construct gives an object made by a script the same empty texts as one made by
                // New(), which calls Construct itself.
                builder.Method<&MediaTrack::Construct>(".ctor");
                // The versions that take a managed string are the ones registered; their
                // string_view counterparts serve native callers and have no managed signature.
                builder.Method<&MediaTrack::fromTrackText>("fromTrackText", kStatic);
                builder.Method<&MediaTrack::listFromJson>("listFromJson", kStatic);
                builder.Method<&MediaTrack::rawExportAllowed>("get_rawExportAllowed");
                // The virtual attribute lets this take the place of the base object's ToString, so
                // a track that is logged or joined to a string through a plain object reference
                // prints its own line.
                builder.Method<&MediaTrack::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
                // The property finds its getter by name, so this text has to match the one the
                // method was registered under two lines up.
                builder.Property("rawExportAllowed", "get_rawExportAllowed");
                builder.Register();
            }
            {
                // The engine's component class is read here as the parent, which is why the engine
                // API has to be loaded before this runs.
                Scripting::ClassBuilder<MediaPlaylist> builder(image, kNamespace, "MediaPlaylist",
                                                               OrvanEngine::MonoBehaviour::s_ScriptingClass);
                ORVAN_SCRIPTING_FIELD(builder, id);
                ORVAN_SCRIPTING_FIELD(builder, name);
                builder.Method<&MediaPlaylist::Construct>(".ctor");
                builder.Method<&MediaPlaylist::fromPlaylistText>("fromPlaylistText", kStatic);
                builder.Method<&MediaPlaylist::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
                builder.Register();
            }
        }

        // The binding is a set of static calls with no fields and no constructor, so a plain
        // object is parent enough.
        void RegisterBinding(ScriptingImagePtr image)
        {
            Scripting::ClassBuilder<MediaPlayerBinding> builder(image, kNamespace, "MediaPlayerBinding",
                                                                GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, useApplicationMusicPlayer);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, showMediaPicker);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, play);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, pause);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, stop);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, skipToNextItem);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, skipToPreviousItem);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, skipToBeginning);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, beginSeekingForward);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, beginSeekingBackward);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, endSeeking);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, getVolume);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, setVolume);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, currentTrack);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, numberOfItemsInPlaylist);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, isPlaying);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, getPlaylists);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, playPlaylistWithId);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, setRepeatAndShuffleMode);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, systemPlayerIsPlaying);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, setDoNotUseMediaPlayerToPlayFiles);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, searchForSong);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, exportAsset);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, exportWavAsset);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, exportAACAsset);
            builder.Register();
        }

        // Goes from base to derived to nested: the manager base, then the receiver that names it
        // as parent, then the delegates that name the receiver as their declaring type. Moving a
        // later step ahead of an earlier one would hand a builder a class that is not registered
        // yet.
        void RegisterManagers(ScriptingImagePtr image)
        {
            {
                Scripting::ClassBuilder<PluginManagerBase> builder(image, kNamespace, "PluginManagerBase",
                                                                   OrvanEngine::MonoBehaviour::s_ScriptingClass);
                // Written out in full because the field is private and the attribute has to be
                // given.
                builder.StaticField("s_Root", &PluginManagerBase::s_Root, kFieldAttributePrivate);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, rootObject);
                ORVAN_SCRIPTING_METHOD(builder, Awake);
                builder.Register();
            }
            using Receiver = MediaPlayerEventReceiver;
            // The parent is read from the manager base's class pointer at this point, so the block
            // above has to be complete.
            Scripting::ClassBuilder<Receiver> builder(image, kNamespace, "MediaPlayerEventReceiver",
                                                      PluginManagerBase::s_ScriptingClass);
            // Each event takes part in three groups: a static field here holding its handlers, an
            // add_ and remove_ pair, and an instance method named like the event without the
            // "Event" ending. For example, exportFailedEvent goes with add_exportFailedEvent,
            // remove_exportFailedEvent and exportFailed. A new event needs a line in all three.
            ORVAN_SCRIPTING_STATIC_FIELD(builder, mediaPlayerDidPickMediaItemsEvent);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, mediaPlayerDidCancelEvent);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, mediaPlayerSongDidChangeEvent);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, mediaPlayerDidPickRawMediaItemsEvent);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, exportedFileFromLibraryEvent);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, exportFailedEvent);
            // The add_ and remove_ prefixes are the runtime's convention for event accessors, the
            // methods that a script's += and -= call.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_mediaPlayerDidPickMediaItemsEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_mediaPlayerDidPickMediaItemsEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_mediaPlayerDidCancelEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_mediaPlayerDidCancelEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_mediaPlayerSongDidChangeEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_mediaPlayerSongDidChangeEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_mediaPlayerDidPickRawMediaItemsEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_mediaPlayerDidPickRawMediaItemsEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_exportedFileFromLibraryEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_exportedFileFromLibraryEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_exportFailedEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_exportFailedEvent);
            ORVAN_SCRIPTING_METHOD(builder, mediaPlayerDidPickMediaItems);
            ORVAN_SCRIPTING_METHOD(builder, mediaPlayerDidCancel);
            ORVAN_SCRIPTING_METHOD(builder, mediaPlayerSongDidChange);
            ORVAN_SCRIPTING_METHOD(builder, mediaPlayerDidPickRawMediaItems);
            ORVAN_SCRIPTING_METHOD(builder, exportedFileFromLibrary);
            ORVAN_SCRIPTING_METHOD(builder, exportFailed);
            // The chained call declares the managed return type as an enumerator; it belongs to
            // this one method and has to come before Register().
            ORVAN_SCRIPTING_STATIC_METHOD(builder, loadAudioClipFromFile).ReturnsEnumerator();
            // The class pointer is kept because the five delegate types below are nested in this
            // class.
            const ScriptingClassPtr receiver = builder.Register();

            // Delegate types derive from MulticastDelegate, as the runtime expects. Being nested,
            // this one is known to reflection as "MediaPlayerEventReceiver+CountHandler", not as a
            // class of its own at the top level.
            Scripting::ClassBuilder<Receiver::CountHandler> count(image, kNamespace, "CountHandler",
                                                                  System::MulticastDelegate::s_ScriptingClass);
            // The declaring type is set before Register(), while the class is still being
            // described; the other four handlers follow the same pattern.
            count.DeclaringType(receiver).Register();
            Scripting::ClassBuilder<Receiver::NoticeHandler> notice(image, kNamespace, "NoticeHandler",
                                                                    System::MulticastDelegate::s_ScriptingClass);
            notice.DeclaringType(receiver).Register();
            Scripting::ClassBuilder<Receiver::TracksHandler> tracks(image, kNamespace, "TracksHandler",
                                                                    System::MulticastDelegate::s_ScriptingClass);
            tracks.DeclaringType(receiver).Register();
            Scripting::ClassBuilder<Receiver::TextHandler> text(image, kNamespace, "TextHandler",
                                                                System::MulticastDelegate::s_ScriptingClass);
            text.DeclaringType(receiver).Register();
            Scripting::ClassBuilder<Receiver::ClipLoadedHandler> clip(image, kNamespace, "ClipLoadedHandler",
                                                                      System::MulticastDelegate::s_ScriptingClass);
            clip.DeclaringType(receiver).Register();
        }
    }

    void RegisterMediaClasses(ScriptingImagePtr image)
    {
        RegisterRecords(image);
        RegisterBinding(image);
        RegisterManagers(image);
    }
}
