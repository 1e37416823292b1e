#pragma once
// The entries of the core managed class table, in table order: every entry
// names a class (nested classes written with '/') of "OrvanEngine.dll" and,
// for methods, the method. Required entries are reported when missing;
// optional ones stay null silently.
//
// CLASS(member, namespace, class, requirement)
// METHOD(member, namespace, class, method, requirement)

#define ORVAN_CORE_SCRIPTING_CLASS_ENTRIES(CLASS, METHOD) \
    CLASS(m_AndroidJNIHelperPrivate, "OrvanEngine", "_AndroidJNIHelper", Optional) \
    CLASS(m_AndroidJNIHelper, "OrvanEngine", "AndroidJNIHelper", Optional) \
    CLASS(m_AnimationCurve, "OrvanEngine", "AnimationCurve", Required) \
    CLASS(m_AnimationEvent, "OrvanEngine", "AnimationEvent", Optional) \
    CLASS(m_AnimationState, "OrvanEngine", "AnimationState", Optional) \
    CLASS(m_Animator, "OrvanEngine", "Animator", Optional) \
    METHOD(m_ApplicationCallLogCallback, "OrvanEngine", "Application", "CallLogCallback", Required) \
    CLASS(m_AssemblyIsEditorAssembly, "OrvanEngine", "AssemblyIsEditorAssembly", Required) \
    CLASS(m_AssetBundleCreateRequest, "OrvanEngine", "AssetBundleCreateRequest", Required) \
    CLASS(m_AssetBundleRequest, "OrvanEngine", "AssetBundleRequest", Required) \
    CLASS(m_AsyncOperation, "OrvanEngine", "AsyncOperation", Required) \
    METHOD(m_AttributeHelperEngineCheckIsEditorScript, "OrvanEngine", "AttributeHelperEngine", "CheckIsEditorScript", Required) \
    METHOD(m_AttributeHelperEngineGetParentTypeDisallowingMultipleInclusion, "OrvanEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", Required) \
    METHOD(m_AttributeHelperEngineGetRequiredComponents, "OrvanEngine", "AttributeHelperEngine", "GetRequiredComponents", Required) \
    METHOD(m_AudioSettingsInvokeOnAudioConfigurationChanged, "OrvanEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", Required) \
    CLASS(m_BitStream, "OrvanEngine", "BitStream", Required) \
    CLASS(m_BoneWeight, "OrvanEngine", "BoneWeight", Optional) \
    CLASS(m_Bounds, "OrvanEngine", "Bounds", Optional) \
    CLASS(m_CacheIndex, "OrvanEngine", "CacheIndex", Optional) \
    CLASS(m_Camera, "OrvanEngine", "Camera", Optional) \
    METHOD(m_CameraFireOnPostRender, "OrvanEngine", "Camera", "FireOnPostRender", Required) \
    METHOD(m_CameraFireOnPreCull, "OrvanEngine", "Camera", "FireOnPreCull", Required) \
    METHOD(m_CameraFireOnPreRender, "OrvanEngine", "Camera", "FireOnPreRender", Required) \
    METHOD(m_CanvasSendWillRenderCanvases, "OrvanEngine", "Canvas", "SendWillRenderCanvases", Optional) \
    CLASS(m_Color, "OrvanEngine", "Color", Optional) \
    CLASS(m_Color32, "OrvanEngine", "Color32", Optional) \
    CLASS(m_Component, "OrvanEngine", "Component", Required) \
    CLASS(m_Coroutine, "OrvanEngine", "Coroutine", Required) \
    METHOD(m_CullingGroupSendEvents, "OrvanEngine", "CullingGroup", "SendEvents", Required) \
    CLASS(m_Display, "OrvanEngine", "Display", Optional) \
    METHOD(m_DisplayFireDisplaysUpdated, "OrvanEngine", "Display", "FireDisplaysUpdated", Required) \
    METHOD(m_DisplayRecreateDisplayList, "OrvanEngine", "Display", "RecreateDisplayList", Required) \
    CLASS(m_Gradient, "OrvanEngine", "Gradient", Required) \
    CLASS(m_GradientAlphaKey, "OrvanEngine", "GradientAlphaKey", Optional) \
    CLASS(m_GradientColorKey, "OrvanEngine", "GradientColorKey", Optional) \
    CLASS(m_HideInInspector, "OrvanEngine", "HideInInspector", Optional) \
    CLASS(m_HostData, "OrvanEngine", "HostData", Required) \
    CLASS(m_ImageEffectOpaque, "OrvanEngine", "ImageEffectOpaque", Optional) \
    CLASS(m_ImageEffectTransformsToLDR, "OrvanEngine", "ImageEffectTransformsToLDR", Optional) \
    CLASS(m_ISerializationCallbackReceiver, "OrvanEngine", "ISerializationCallbackReceiver", Required) \
    METHOD(m_ISerializationCallbackReceiverOnAfterDeserialize, "OrvanEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", Optional) \
    METHOD(m_ISerializationCallbackReceiverOnBeforeSerialize, "OrvanEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", Optional) \
    CLASS(m_Keyframe, "OrvanEngine", "Keyframe", Required) \
    CLASS(m_LayerMask, "OrvanEngine", "LayerMask", Optional) \
    CLASS(m_LOD, "OrvanEngine", "LOD", Optional) \
    CLASS(m_Matrix4x4, "OrvanEngine", "Matrix4x4", Optional) \
    CLASS(m_MonoBehaviour, "OrvanEngine", "MonoBehaviour", Required) \
    CLASS(m_NetworkMessageInfo, "OrvanEngine", "NetworkMessageInfo", Required) \
    CLASS(m_NetworkPlayer, "OrvanEngine", "NetworkPlayer", Required) \
    CLASS(m_NetworkViewID, "OrvanEngine", "NetworkViewID", Required) \
    CLASS(m_Object, "OrvanEngine", "Object", Required) \
    CLASS(m_ProceduralPropertyDescription, "OrvanEngine", "ProceduralPropertyDescription", Optional) \
    CLASS(m_Quaternion, "OrvanEngine", "Quaternion", Optional) \
    CLASS(m_Rect, "OrvanEngine", "Rect", Optional) \
    CLASS(m_RectOffset, "OrvanEngine", "RectOffset", Optional) \
    METHOD(m_RectTransformSendReapplyDrivenProperties, "OrvanEngine", "RectTransform", "SendReapplyDrivenProperties", Required) \
    CLASS(m_RenderTexture, "OrvanEngine", "RenderTexture", Optional) \
    CLASS(m_Resolution, "OrvanEngine", "Resolution", Optional) \
    CLASS(m_ResourceRequest, "OrvanEngine", "ResourceRequest", Required) \
    CLASS(m_RPC, "OrvanEngine", "RPC", Required) \
    CLASS(m_ScriptableObject, "OrvanEngine", "ScriptableObject", Required) \
    METHOD(m_SendMouseEventsDoSendMouseEvents, "OrvanEngine", "SendMouseEvents", "DoSendMouseEvents", Required) \
    METHOD(m_SendMouseEventsSetMouseMoved, "OrvanEngine", "SendMouseEvents", "SetMouseMoved", Required) \
    CLASS(m_SerializeField, "OrvanEngine", "SerializeField", Required) \
    CLASS(m_SerializePrivateVariables, "OrvanEngine", "SerializePrivateVariables", Required) \
    CLASS(m_SetupCoroutine, "OrvanEngine", "SetupCoroutine", Required) \
    METHOD(m_SetupCoroutineInvokeMember, "OrvanEngine", "SetupCoroutine", "InvokeMember", Required) \
    METHOD(m_SetupCoroutineInvokeMoveNext, "OrvanEngine", "SetupCoroutine", "InvokeMoveNext", Required) \
    CLASS(m_SharedBetweenAnimatorsAttribute, "OrvanEngine", "SharedBetweenAnimatorsAttribute", Required) \
    METHOD(m_StackTraceUtilityExtractStackTrace, "OrvanEngine", "StackTraceUtility", "ExtractStackTrace", Required) \
    METHOD(m_StackTraceUtilityPostprocessStacktrace, "OrvanEngine", "StackTraceUtility", "PostprocessStacktrace", Required) \
    METHOD(m_StackTraceUtilityExtractStringFromExceptionInternal, "OrvanEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", Required) \
    METHOD(m_StackTraceUtilitySetProjectFolder, "OrvanEngine", "StackTraceUtility", "SetProjectFolder", Required) \
    CLASS(m_StateMachineBehaviour, "OrvanEngine", "StateMachineBehaviour", Required) \
    METHOD(m_UnhandledExceptionHandlerRegisterUECatcher, "OrvanEngine", "UnhandledExceptionHandler", "RegisterUECatcher", Required) \
    CLASS(m_OrvanException, "OrvanEngine", "OrvanException", Required) \
    CLASS(m_Vector2, "OrvanEngine", "Vector2", Optional) \
    CLASS(m_Vector3, "OrvanEngine", "Vector3", Optional) \
    CLASS(m_Vector4, "OrvanEngine", "Vector4", Optional) \
    CLASS(m_WaitForEndOfFrame, "OrvanEngine", "WaitForEndOfFrame", Required) \
    CLASS(m_WaitForFixedUpdate, "OrvanEngine", "WaitForFixedUpdate", Required) \
    CLASS(m_WaitForSeconds, "OrvanEngine", "WaitForSeconds", Required) \
    CLASS(m_WWW, "OrvanEngine", "WWW", Optional) \
    CLASS(m_GenericMixerPlayable, "OrvanEngine.Experimental.Director", "GenericMixerPlayable", Required) \
    CLASS(m_Playable, "OrvanEngine.Experimental.Director", "Playable", Optional) \
    CLASS(m_ScriptPlayable, "OrvanEngine.Experimental.Director", "ScriptPlayable", Required) \
    CLASS(m_ADBannerView, "OrvanEngine.iOS", "ADBannerView", Required) \
    METHOD(m_ADBannerViewFireBannerFailedToLoad, "OrvanEngine.iOS", "ADBannerView", "FireBannerFailedToLoad", Required) \
    METHOD(m_ADBannerViewFireBannerWasClicked, "OrvanEngine.iOS", "ADBannerView", "FireBannerWasClicked", Required) \
    METHOD(m_ADBannerViewFireBannerWasLoaded, "OrvanEngine.iOS", "ADBannerView", "FireBannerWasLoaded", Required) \
    CLASS(m_ADInterstitialAd, "OrvanEngine.iOS", "ADInterstitialAd", Required) \
    METHOD(m_ADInterstitialAdFireInterstitialWasLoaded, "OrvanEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded", Required) \
    METHOD(m_ADInterstitialAdFireInterstitialWasViewed, "OrvanEngine.iOS", "ADInterstitialAd", "FireInterstitialWasViewed", Required) \
    CLASS(m_LocalNotification, "OrvanEngine.iOS", "LocalNotification", Required) \
    CLASS(m_OnDemandResourcesRequest, "OrvanEngine.iOS", "OnDemandResourcesRequest", Optional) \
    CLASS(m_RemoteNotification, "OrvanEngine.iOS", "RemoteNotification", Required) \
    CLASS(m_CommandBuffer, "OrvanEngine.Rendering", "CommandBuffer", Optional) \
    CLASS(m_GraphicsDeviceType, "OrvanEngine.Rendering", "GraphicsDeviceType", Optional) \
    CLASS(m_ReflectionProbeBlendInfo, "OrvanEngine.Rendering", "ReflectionProbeBlendInfo", Optional) \
    CLASS(m_SphericalHarmonicsL2, "OrvanEngine.Rendering", "SphericalHarmonicsL2", Optional) \
    CLASS(m_SceneManager, "OrvanEngine.SceneManagement", "SceneManager", Required) \
    METHOD(m_SceneManagerInternal_ActiveSceneChanged, "OrvanEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", Required) \
    METHOD(m_SceneManagerInternal_SceneLoaded, "OrvanEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", Required) \
    METHOD(m_SceneManagerInternal_SceneUnloaded, "OrvanEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", Required) \
    CLASS(m_FormerlySerializedAsAttribute, "OrvanEngine.Serialization", "FormerlySerializedAsAttribute", Required) \
    CLASS(m_GameCenterPlatform, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", Required) \
    METHOD(m_GameCenterPlatformAchievementCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformAuthenticateCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformClearAchievementDescriptions, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions", Required) \
    METHOD(m_GameCenterPlatformClearFriends, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends", Required) \
    METHOD(m_GameCenterPlatformClearUsers, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers", Required) \
    METHOD(m_GameCenterPlatformLeaderboardCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformPopulateLocalUser, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser", Required) \
    METHOD(m_GameCenterPlatformProgressCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformSafeSetUserImage, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage", Required) \
    METHOD(m_GameCenterPlatformScoreCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformScoreLoaderCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformSetAchievementDescription, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription", Required) \
    METHOD(m_GameCenterPlatformSetAchievementDescriptionImage, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage", Required) \
    METHOD(m_GameCenterPlatformSetFriendImage, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage", Required) \
    METHOD(m_GameCenterPlatformSetFriends, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends", Required) \
    METHOD(m_GameCenterPlatformSetUser, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser", Required) \
    METHOD(m_GameCenterPlatformSetUserImage, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage", Required) \
    METHOD(m_GameCenterPlatformTriggerAchievementDescriptionCallback, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback", Required) \
    METHOD(m_GameCenterPlatformTriggerFriendsCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper", Required) \
    METHOD(m_GameCenterPlatformTriggerResetAchievementCallback, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback", Required) \
    METHOD(m_GameCenterPlatformTriggerUsersCallbackWrapper, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper", Required) \
    CLASS(m_GcAchievementData, "OrvanEngine.SocialPlatforms.GameCenter", "GcAchievementData", Required) \
    CLASS(m_GcAchievementDescriptionData, "OrvanEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", Required) \
    CLASS(m_GcScoreData, "OrvanEngine.SocialPlatforms.GameCenter", "GcScoreData", Required) \
    CLASS(m_GcUserProfileData, "OrvanEngine.SocialPlatforms.GameCenter", "GcUserProfileData", Required)
