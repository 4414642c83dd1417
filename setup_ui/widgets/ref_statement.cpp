// REF: a link to another form (of this form set or, for REF3, of another one), drawn as its
// framed prompt. ACTION questions with a callback become REF objects that stay on their
// form: activating them asks the driver and sends their configuration string.
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"

namespace {

constexpr UINT16 kNoForm = 0xFFFF;  // actions stay on their form
// One row above the frame and one below it; RenderRef copies the frame in at row 1.
constexpr UINT32 kExtraRows = 2;
constexpr UINT32 kIconGap = 10;

// Header must stay the first member: the class functions receive a UI_STATEMENT pointer and AsRef
// casts it to the whole object.
struct UI_REF {
  UI_STATEMENT Header;
  UINT16 FormId;
  UI_TEXT Prompt;
  EFI_STRING_ID HelpId;
  // Fetched by the graphics render, shown by ShowRefHelp and freed by DestroyRef.
  CHAR16* HelpText;
  BOOLEAN HasCallback;
  // Filled only for a question with the callback flag, together with HasCallback.
  UINT16 QuestionId;
  UINT16 Ref3QuestionId;
  // A zero GUID means the link stays in its own form set.
  EFI_GUID Ref3FormSetGuid;
  BOOLEAN IsAction;
  EFI_STRING_ID QuestionConfig;
  // The help icon's place in the image, set by RenderRef and read by ShowRefHelp.
  UINT32 HelpColumn;
  UINT32 HelpRow;
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
};

UI_REF* AsRef(UI_STATEMENT* Statement) { return reinterpret_cast<UI_REF*>(Statement); }

UI_REF* NewRef(const EFI_IFR_QUESTION_HEADER& Question, EFI_HII_HANDLE HiiHandle) {
  // Actions get the REF opcode too, since apart from their creation they are handled as REF
  // objects.
  auto* ref = AsRef(UiAllocateStatement(sizeof(UI_REF), EFI_IFR_REF_OP));
  if (ref == nullptr) return nullptr;
  ref->Header.Flags = UI_STATEMENT_QUESTION;
  ref->Prompt.StringId = Question.Header.Prompt;
  ref->HelpId = Question.Header.Help;
  if ((Question.Flags & EFI_IFR_FLAG_CALLBACK) != 0) {
    ref->HasCallback = TRUE;
    ref->QuestionId = Question.QuestionId;
  }
  ref->HiiHandle = HiiHandle;
  return ref;
}

// The opcode's length decides which fields exist. The cast to the longest form used here is only a
// view: fields beyond EFI_IFR_REF are read after the length check below. A REF2, too short for a
// form set GUID, is treated as a plain REF and its question id is not read.
EFI_STATUS EFIAPI CreateRef(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  const UINT8 length = Opcode[1] & EFI_IFR_LENGTH_MASK;
  if (length < sizeof(EFI_IFR_REF)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_REF3*>(Opcode);
  UI_REF* ref = NewRef(op->Question, HiiHandle);
  if (ref == nullptr) return EFI_OUT_OF_RESOURCES;
  ref->FormId = op->FormId;
  if (length >= sizeof(EFI_IFR_REF3)) {
    ref->Ref3QuestionId = op->QuestionId;
    CopyMem(&ref->Ref3FormSetGuid, &op->FormSetId, sizeof(EFI_GUID));
  }
  *Statement = &ref->Header;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CreateAction(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  const UINT8 length = Opcode[1] & EFI_IFR_LENGTH_MASK;
  if (length < sizeof(EFI_IFR_ACTION_1)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_ACTION*>(Opcode);
  // An action without a callback gets no object: the result is success and *Statement is left as
  // the caller set it.
  if ((op->Question.Flags & EFI_IFR_FLAG_CALLBACK) == 0) return EFI_SUCCESS;
  UI_REF* ref = NewRef(op->Question, HiiHandle);
  if (ref == nullptr) return EFI_OUT_OF_RESOURCES;
  ref->FormId = kNoForm;
  ref->IsAction = TRUE;
  // The short EFI_IFR_ACTION_1 form ends before this field.
  if (length >= sizeof(EFI_IFR_ACTION)) ref->QuestionConfig = op->QuestionConfig;
  *Statement = &ref->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyRef(UI_STATEMENT* Statement) {
  UI_REF* ref = AsRef(Statement);
  UiResetText(&ref->Prompt);
  FreePool(ref->Prompt.Text);
  FreePool(ref->HelpText);
  UiReleaseStatementHitId(&ref->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(ref);
}

// Widest prompt a link row of Width has room for: one column before the frame, the frame's
// right piece, and the gap and help icon after it when there is help.
UINT32 PromptRoom(UINT32 Width, const UI_BITMAP* RightEdge, const CHAR16* HelpText) {
  UINT32 used = 1 + (RightEdge != nullptr ? RightEdge->Width : 0);
  if (!UiIsBlank(HelpText) && mScreen != nullptr) used += kIconGap + mScreen->HelpIconFrames[0].Width;
  return Width > used ? Width - used : 1;
}

EFI_STATUS RenderRef(UI_STATEMENT* Statement, UI_VISUAL_STATE State) {
  UI_REF* ref = AsRef(Statement);
  UiRefreshText(ref->HiiHandle, &ref->Prompt, UiStatementImages(Statement));
  if (mTextMode) {
    if (Statement->TextLine != nullptr) return EFI_SUCCESS;
    EFI_STATUS status = UiSetTextLinePrompt(Statement, u"[");
    const UINT32 end = UiWriteTextLine(Statement, 1, ref->Prompt.Text);
    UiWriteTextLine(Statement, end, u"]");
    return status;
  }
  UI_BITMAP* image = UiStateImage(Statement, State);
  if (image->Pixels != nullptr && (State != UiStateNormal || Statement->HitMap.Pixels != nullptr)) return EFI_SUCCESS;
  UiFetchString(ref->HiiHandle, ref->HelpId, &ref->HelpText);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground =
      UiPixel(State == UiStateSelected ? UI_COLOUR_SELECTION_BLUE : UI_COLOUR_BLACK);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL background = UiPixel(UI_COLOUR_TRANSPARENT);
  UI_FRAME frame = {};
  frame.RightEdge = mScreen != nullptr ? &mScreen->StatementIconA : nullptr;
  const UINT32 width = UiStatementWidth();
  if (EFI_ERROR(UiRenderText(&ref->Prompt, &foreground, &background, nullptr, FALSE, UI_TEXT_FACTOR))) {
    return EFI_UNSUPPORTED;
  }
  // The framed prompt and its help icon stay inside the row: a longer prompt wraps.
  const UINT32 room = PromptRoom(width, frame.RightEdge, ref->HelpText);
  if (ref->Prompt.Image.Width > room &&
      EFI_ERROR(UiWrapText(&ref->Prompt, &foreground, &background, room, 0))) {
    return EFI_UNSUPPORTED;
  }
  UiTrimColumns(&ref->Prompt.Image, &background);
  UI_BITMAP framed = {};
  if (EFI_ERROR(UiFrameBitmap(&framed, &ref->Prompt.Image, &frame, TRUE))) return EFI_UNSUPPORTED;
  EFI_STATUS status = UiAllocateFilledBitmap(image, framed.Height + kExtraRows, width, UI_COLOUR_TRANSPARENT);
  if (!EFI_ERROR(status)) {
    UiCopyBitmap(image, &framed, 1, 1);
    ref->HelpColumn = framed.Width + kIconGap;
    ref->HelpRow = image->Height / 2;
    const UINT32 id = UiStatementHitId(Statement, &ref->HitId);
    if (Statement->HitMap.Pixels == nullptr &&
        !EFI_ERROR(UiAllocateFilledBitmap(&Statement->HitMap, image->Height, width, 0))) {
      UiFillRect(&Statement->HitMap, 1, 1, framed.Height, framed.Width, UiHitCode(id, UI_HIT_PART_BODY));
    }
    UiPlaceMarkedIcon(UiStatementImages(Statement), ref->HelpText, State, UiHitCode(id, UI_HIT_PART_HELP),
                      ref->HelpColumn, ref->HelpRow);
  } else {
    status = EFI_UNSUPPORTED;
  }
  UiFreeBitmap(&framed);
  return status;
}

EFI_STATUS EFIAPI RenderRefNormal(UI_STATEMENT* Statement) { return RenderRef(Statement, UiStateNormal); }
EFI_STATUS EFIAPI RenderRefHover(UI_STATEMENT* Statement) { return RenderRef(Statement, UiStateHovered); }
EFI_STATUS EFIAPI RenderRefSelected(UI_STATEMENT* Statement) { return RenderRef(Statement, UiStateSelected); }

// The target's driver is asked first, then the action's configuration is routed, then the own
// driver is told of the change, and only then is the destination looked up and opened. The lookup
// comes last because the calls can replace forms.
EFI_STATUS EFIAPI ActivateRef(UI_STATEMENT* Statement) {
  UI_REF* ref = AsRef(Statement);
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  if (form == nullptr || form->FormSet == nullptr) return EFI_NOT_READY;
  UI_FORM_SET* current = form->FormSet;
  UI_FORM_SET* target = IsZeroGuid(&ref->Ref3FormSetGuid) ? current : UiFindFormSet(&ref->Ref3FormSetGuid);
  if (target == nullptr) return EFI_NOT_FOUND;
  // The driver calls below may rebuild this form set's statements, this object among them:
  // everything needed afterwards is taken now.
  const UINT8 type = ref->IsAction ? EFI_IFR_TYPE_ACTION : EFI_IFR_TYPE_REF;
  const UINT16 formId = ref->FormId;
  const UINT16 questionId = ref->QuestionId;
  const BOOLEAN hasCallback = ref->HasCallback;
  // Kept by value because target is looked up again with it after the driver calls.
  const EFI_GUID targetGuid = target->Guid;
  if (target->ConfigAccess != nullptr) {
    EFI_IFR_TYPE_VALUE value = {};
    EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
    // Neither the value nor the request that comes back is used; the call only lets the target's
    // driver act before its form is opened.
    target->ConfigAccess->Callback(target->ConfigAccess, EFI_BROWSER_ACTION_RETRIEVE, ref->Ref3QuestionId, type, &value,
                                   &request);
  }
  if (ref->QuestionConfig != 0 && current->ConfigAccess != nullptr) {
    CHAR16* config = HiiGetString(current->HiiHandle, ref->QuestionConfig, nullptr);
    if (config != nullptr) {
      EFI_STRING progress = nullptr;
      // The result is not examined, so a driver that rejects the string does not stop the steps
      // that follow. The string is pool memory and is freed here.
      current->ConfigAccess->RouteConfig(current->ConfigAccess, config, &progress);
      FreePool(config);
    }
  }
  if (hasCallback) {
    EFI_IFR_TYPE_VALUE value = {};
    UiCallDriver(current, questionId, &value, EFI_BROWSER_ACTION_CHANGING, type);
  }
  target = UiFindFormSet(&targetGuid);
  if (target == nullptr) return EFI_NOT_FOUND;
  UI_FORM* destination = UiFindForm(target, formId);
  // Only a link into another form set falls back to its first form, for example a REF3 whose form
  // id is not found there. Within the own form set a missing form leaves destination null.
  if (destination == nullptr && target != current && target->FormCount != 0) destination = target->Forms[0];
  // No destination counts as success: this is how an action, whose form id is kNoForm, stays on
  // its form.
  return destination != nullptr ? UiNavigateTo(destination, &targetGuid) : EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowRefHelp(UI_STATEMENT* Statement) {
  UI_REF* ref = AsRef(Statement);
  return UiShowStatementHelp(Statement, ref->HelpText, ref->HelpColumn, ref->HelpRow);
}

// A link has no storage of its own, so the name is reported as null; callers may pass null for a
// result they do not need.
EFI_STATUS EFIAPI GetRefInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName, EFI_GUID*) {
  if (PromptId != nullptr) *PromptId = AsRef(Statement)->Prompt.StringId;
  if (StorageName != nullptr) *StorageName = nullptr;
  return EFI_SUCCESS;
}

}  // namespace

const UI_STATEMENT_CLASS mRefClass = {CreateRef,         DestroyRef,  nullptr,     RenderRefNormal, RenderRefHover,
                                      RenderRefSelected, ActivateRef, ShowRefHelp, GetRefInfo};
// Only Create differs: the object is a REF object.
const UI_STATEMENT_CLASS mActionClass = {CreateAction};
