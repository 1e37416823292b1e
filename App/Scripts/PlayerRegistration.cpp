/*
 * Describes the player screen's script classes to the managed runtime. For each class a builder
 * gathers fields, methods and attribute flags under the names scripts see, and Register then puts
 * the class into the given image. RegisterPlayerClasses runs the helpers in turn: the track row,
 * the controller with its nested handler class, then the file writer with the volume setting. The
 * components derive from MonoBehaviour and the handler class from the core library's Object, so
 * both base classes must be known before any helper runs. ResetPlayerStatics registers nothing and
 * touches only class-wide state.
 */
#include "App/Scripts/PlayerRegistration.h"

#include "App/Scripts/PlayerController.h"
#include "App/Scripts/TrackFileWriter.h"
#include "App/Scripts/TrackRow.h"
#include "App/Scripts/UIMessageWindow.h"
#include "App/Scripts/UIProgressWindow.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AppScripts
{
    namespace
    {
        // Each builder in these helpers takes this one value, so a change moves all the classes
        // together.
        constexpr char kNamespace[] = "";
        // Public and special-name are the metadata flags the runtime expects on a method such as
        // .ctor, whose name has a meaning of its own.
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        // For state made while the app runs: private, and marked so that serialization skips it. A
        // field given kPrivate alone lacks that mark.
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
        constexpr std::uint32_t kPrivate = kFieldAttributePrivate;

        void RegisterTrackRow(ScriptingImagePtr image)
        {
            using C = TrackRow;
            Scripting::ClassBuilder<C> b(image, kNamespace, "TrackRow", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, titleLabel);
            ORVAN_SCRIPTING_FIELD(b, durationLabel);
            ORVAN_SCRIPTING_FIELD(b, selectButton);
            ORVAN_SCRIPTING_FIELD(b, menuButton);
            ORVAN_SCRIPTING_FIELD(b, deleteButton);
            ORVAN_SCRIPTING_FIELD(b, closeMenuButton);
            ORVAN_SCRIPTING_FIELD(b, menuActionButton);
            ORVAN_SCRIPTING_FIELD(b, menu);
            ORVAN_SCRIPTING_FIELD(b, clip);
            ORVAN_SCRIPTING_FIELD(b, path);
            // The macro form takes no flags, so a field that needs them is given by name, member
            // pointer and flags. This one decides in removeTrackRow whether the row's file is
            // deleted along with the row.
            b.Field("ownsFile", &C::ownsFile, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, setSelected);
            b.Register();
        }

        void RegisterController(ScriptingImagePtr image)
        {
            using C = PlayerController;
            Scripting::ClassBuilder<C> b(image, kNamespace, "PlayerController",
                                         OrvanEngine::MonoBehaviour::s_ScriptingClass);
            // C++ cannot take the address of a constructor, so an ordinary member function is
            // bound under the runtime's constructor name.
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, playButton);
            ORVAN_SCRIPTING_FIELD(b, timeLabel);
            ORVAN_SCRIPTING_FIELD(b, durationLabel);
            ORVAN_SCRIPTING_FIELD(b, progressSlider);
            ORVAN_SCRIPTING_FIELD(b, rowGrid);
            ORVAN_SCRIPTING_FIELD(b, scrollView);
            ORVAN_SCRIPTING_FIELD(b, rowPrefab);
            // These fields are private but stay open to serialization, unlike the kRunTime group
            // further down.
            b.Field("pendingTitle", &C::pendingTitle, kPrivate);
            b.Field("pendingDuration", &C::pendingDuration, kPrivate);
            b.Field("rows", &C::rows, kPrivate);
            b.Field("selectedIndex", &C::selectedIndex, kPrivate);
            ORVAN_SCRIPTING_FIELD(b, addButton);
            ORVAN_SCRIPTING_FIELD(b, secondaryButton);
            ORVAN_SCRIPTING_FIELD(b, fileBrowserPrefab);
            ORVAN_SCRIPTING_FIELD(b, windowParent);
            ORVAN_SCRIPTING_FIELD(b, loadingPrefab);
            b.Field("loadingWindow", &C::loadingWindow, kPrivate);
            b.Field("position", &C::position, kPrivate);
            b.Field("clipLength", &C::clipLength, kPrivate);
            b.Field("layoutState", &C::layoutState, kPrivate);
            b.Field("pendingLoads", &C::pendingLoads, kPrivate);
            b.Field("lastPlayState", &C::lastPlayState, kPrivate);
            ORVAN_SCRIPTING_FIELD(b, builtinClips);
            // The audio source, the playing flag and the three delegates have meaning only within
            // one run, hence the flag that keeps them out of serialized data.
            b.Field("source", &C::source, kRunTime);
            b.Field("wasPlaying", &C::wasPlaying, kRunTime);
            b.Field("pickedHandler", &C::pickedHandler, kRunTime);
            b.Field("exportedHandler", &C::exportedHandler, kRunTime);
            b.Field("failedHandler", &C::failedHandler, kRunTime);
            // One value serves all controllers and outlives each of them, so destroying a
            // controller does not clear it.
            b.StaticField("pickerHandler", &C::pickerHandler, kPrivate);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Update);
            ORVAN_SCRIPTING_METHOD(b, OnApplicationPause);
            ORVAN_SCRIPTING_METHOD(b, OnDestroy);
            // A static method has no object to be called on and needs the static form of the
            // macro, as do formatTime and sanitizeTitle below.
            ORVAN_SCRIPTING_STATIC_METHOD(b, openPicker);
            ORVAN_SCRIPTING_METHOD(b, onPickedRawItems);
            ORVAN_SCRIPTING_METHOD(b, onExportedFile);
            ORVAN_SCRIPTING_METHOD(b, onExportFailed);
            ORVAN_SCRIPTING_METHOD(b, loadFileWithoutDelete);
            ORVAN_SCRIPTING_METHOD(b, showFileBrowser);
            ORVAN_SCRIPTING_METHOD(b, showLoadingWindow);
            ORVAN_SCRIPTING_METHOD(b, togglePlay);
            ORVAN_SCRIPTING_METHOD(b, play);
            ORVAN_SCRIPTING_METHOD(b, pause);
            ORVAN_SCRIPTING_METHOD(b, seek);
            ORVAN_SCRIPTING_METHOD(b, onSliderChanged);
            ORVAN_SCRIPTING_STATIC_METHOD(b, formatTime);
            ORVAN_SCRIPTING_STATIC_METHOD(b, sanitizeTitle);
            ORVAN_SCRIPTING_METHOD(b, invokeLater);
            ORVAN_SCRIPTING_METHOD(b, resetNamedProgress);
            ORVAN_SCRIPTING_METHOD(b, restartPlayback);
            ORVAN_SCRIPTING_METHOD(b, addTrackRow);
            ORVAN_SCRIPTING_METHOD(b, removeTrackRow);
            ORVAN_SCRIPTING_METHOD(b, selectTrackRow);
            ORVAN_SCRIPTING_METHOD(b, setRowsInteractable);
            ORVAN_SCRIPTING_METHOD(b, placeAddButton);
            ORVAN_SCRIPTING_METHOD(b, renameRows);
            // The finished class is kept because the nested handler class below names it as its
            // declaring type, so the controller has to be registered first.
            const ScriptingClassPtr controller = b.Register();

            using H = PlayerController::RowHandlers;
            // The handlers are plain managed objects, not components: addTrackRow makes one for
            // each row through this class, so it must be registered before the first row is added.
            Scripting::ClassBuilder<H> handlers(image, kNamespace, "RowHandlers", GetScriptingCorlibClasses().m_Object);
            handlers.Field("row", &H::row, kPrivate);
            handlers.Field("duration", &H::duration, kPrivate);
            handlers.Field("controller", &H::controller, kPrivate);
            // These five methods are the click targets that addTrackRow binds to a row's buttons.
            // Their shared helper SetMenuAlpha is called from C++ and is not listed.
            handlers.Method<&H::Select>("Select");
            handlers.Method<&H::OpenMenu>("OpenMenu");
            handlers.Method<&H::Delete>("Delete");
            handlers.Method<&H::MenuAction>("MenuAction");
            handlers.Method<&H::CloseMenu>("CloseMenu");
            // The declaring type is set before Register, so the class enters the image already
            // nested in the controller.
            handlers.DeclaringType(controller).Register();
        }

        void RegisterWriter(ScriptingImagePtr image)
        {
            using C = TrackFileWriter;
            Scripting::ClassBuilder<C> b(image, kNamespace, "TrackFileWriter",
                                         OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, saveButton);
            ORVAN_SCRIPTING_FIELD(b, savingToggle);
            ORVAN_SCRIPTING_FIELD(b, windowParent);
            ORVAN_SCRIPTING_FIELD(b, confirmWindowPrefab);
            ORVAN_SCRIPTING_FIELD(b, progressWindowPrefab);
            ORVAN_SCRIPTING_FIELD(b, messageWindowPrefab);
            b.Field("sampleRate", &C::sampleRate, kPrivate);
            // The channel count is marked as run-time state, while the sample rate above it is
            // left open to serialization.
            b.Field("channelCount", &C::channelCount, kRunTime);
            b.Field("output", &C::output, kPrivate);
            b.Field("partPath", &C::partPath, kRunTime);
            b.Field("progressWindow", &C::progressWindow, kPrivate);
            b.Field("messageWindow", &C::messageWindow, kPrivate);
            b.Field("savedHandler", &C::savedHandler, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, OnDestroy);
            ORVAN_SCRIPTING_METHOD(b, onSaveClicked);
            ORVAN_SCRIPTING_METHOD(b, showConfirmWindow);
            ORVAN_SCRIPTING_METHOD(b, saveCurrentTrack);
            ORVAN_SCRIPTING_METHOD(b, showProgressWindow);
            ORVAN_SCRIPTING_METHOD(b, showSavedMessage);
            ORVAN_SCRIPTING_METHOD(b, startWrite);
            ORVAN_SCRIPTING_METHOD(b, ConvertAndWrite);
            ORVAN_SCRIPTING_METHOD(b, WriteHeader);
            ORVAN_SCRIPTING_METHOD(b, estimateSizeMB);
            ORVAN_SCRIPTING_STATIC_METHOD(b, outputFolder);
            ORVAN_SCRIPTING_STATIC_METHOD(b, sanitizeName);
            b.Register();

            using V = VolumeSetting;
            // A second component with a builder of its own. It shares nothing with the writer but
            // the image, the namespace and the base class.
            Scripting::ClassBuilder<V> v(image, kNamespace, "VolumeSetting",
                                         OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(v, muteButton);
            ORVAN_SCRIPTING_FIELD(v, audioSource);
            v.Field("slider", &V::slider, kRunTime);
            v.Field("muted", &V::muted, kPrivate);
            ORVAN_SCRIPTING_METHOD(v, Start);
            ORVAN_SCRIPTING_METHOD(v, onMuteClicked);
            ORVAN_SCRIPTING_METHOD(v, onSliderChanged);
            v.Register();
        }
    }

    // Must run before a script or NewScriptingObject makes an instance of these classes. TrackRow
    // goes in first, ahead of the controller that keeps a list of rows.
    void RegisterPlayerClasses(ScriptingImagePtr image)
    {
        RegisterTrackRow(image);
        RegisterController(image);
        RegisterWriter(image);
    }

    // The registered classes stay as they are, so a fresh start after this call needs no second
    // registration for its sake.
    void ResetPlayerStatics()
    {
        PlayerController::ResetStatics();
    }
}
