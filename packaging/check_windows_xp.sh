#!/usr/bin/env bash
# Checks that Windows XP SP3 can start each 32-bit program: a subsystem version XP's loader
# takes (5.01 at most), imports from no library but XP's kernel32, advapi32, msvcrt and shell32,
# and none of the functions that came with Vista or later. Wine has every function, so only
# the import list shows what XP would refuse ("The procedure entry point ... could not be
# located").
#   check_windows_xp.sh PROGRAM.exe...
set -uo pipefail
objdump=i686-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "check_windows_xp.sh: no $objdump (binutils-mingw-w64-i686)" >&2; exit 2; }
[ $# -gt 0 ] || { echo "check_windows_xp.sh: no program named" >&2; exit 2; }

# Libraries the programs may take functions from: XP's own, of a plain install.
xp_libraries=(kernel32.dll advapi32.dll msvcrt.dll shell32.dll)

# Functions of those libraries that XP's do not have. A start; a new import that is Vista's
# and missing here shows when the archive is tried on an XP machine.
vista_functions=(
  # kernel32: time, synchronisation, thread pool, fibre-local storage
  GetTickCount64 QueryUnbiasedInterruptTime GetSystemTimePreciseAsFileTime
  InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
  ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize
  InitOnceComplete InitOnceInitialize InitializeCriticalSectionEx CreateEventExA CreateEventExW
  CreateMutexExA CreateMutexExW CreateSemaphoreExA CreateSemaphoreExW CreateWaitableTimerExW
  FlsAlloc FlsFree FlsGetValue FlsSetValue GetThreadId GetProcessIdOfThread
  GetCurrentProcessorNumber CreateThreadpoolWork SubmitThreadpoolWork CreateThreadpoolTimer
  SetThreadpoolTimer CloseThreadpoolWork CloseThreadpoolTimer WaitForThreadpoolWorkCallbacks
  CancelIoEx CancelSynchronousIo GetQueuedCompletionStatusEx SetFileCompletionNotificationModes
  # kernel32: files, paths, strings, locales, console, processes
  GetFileInformationByHandleEx SetFileInformationByHandle GetFinalPathNameByHandleA
  GetFinalPathNameByHandleW CreateSymbolicLinkA CreateSymbolicLinkW OpenFileById ReOpenFile
  GetVolumeInformationByHandleW CreateFileTransactedA CreateFileTransactedW CreateFile2
  CopyFile2 CompareStringOrdinal CompareStringEx LCMapStringEx GetLocaleInfoEx
  GetUserDefaultLocaleName GetSystemDefaultLocaleName LocaleNameToLCID LCIDToLocaleName
  GetStringTypeEx GetConsoleScreenBufferInfoEx SetConsoleScreenBufferInfoEx
  GetCurrentConsoleFontEx SetCurrentConsoleFontEx GetConsoleHistoryInfo
  QueryFullProcessImageNameA QueryFullProcessImageNameW GetErrorMode SetThreadErrorMode
  InitializeProcThreadAttributeList UpdateProcThreadAttribute DeleteProcThreadAttributeList
  Wow64DisableWow64FsRedirection Wow64RevertWow64FsRedirection GetProductInfo
  RegisterApplicationRestart RegisterApplicationRecoveryCallback SetDefaultDllDirectories
  AddDllDirectory RemoveDllDirectory GetDynamicTimeZoneInformation RaiseFailFastException
  K32GetModuleFileNameExW K32EnumProcesses K32GetProcessMemoryInfo
  # advapi32
  RegGetValueA RegGetValueW RegDeleteTreeA RegDeleteTreeW RegSetKeyValueA RegSetKeyValueW
  RegCopyTreeW RegLoadMUIStringW RegDeleteKeyExA RegDeleteKeyExW EventRegister EventUnregister
  EventWrite EventWriteString EventEnabled
  # msvcrt: XP's has the 64-bit time and file calls, but not Visual C++ 2005's additions
  _get_errno _set_errno _fseeki64 _ftelli64 _get_invalid_parameter_handler
  _set_invalid_parameter_handler _create_locale _free_locale _configthreadlocale
  _get_timezone _get_daylight _get_dstbias _get_tzname _set_abort_behavior _time32
  _localtime32 _mktime32 _gmtime32 _ctime32 _difftime32 _difftime64 _fstat64i32 _stat64i32
  _wstat64i32 _findfirst64i32 _wfindfirst64i32 _printf_p _fprintf_p _vsnprintf_l
)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for program in "$@"; do
  name=$(basename "$program")
  header=$("$objdump" -p "$program" 2>&1) || { fail "$name: $objdump: $header"; continue; }
  major=$(awk '/^MajorSubsystemVersion/ {print $2}' <<<"$header")
  minor=$(awk '/^MinorSubsystemVersion/ {print $2}' <<<"$header")
  if [ -z "$major" ] || [ "$((major * 100 + minor))" -gt 501 ]; then
    fail "$name: subsystem version $major.$minor, above the 5.01 that XP's loader takes"
  fi
  # "library:function", one a line, from the import tables.
  imports=$(awk '/DLL Name:/ { library = tolower($3) }
                 /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print library ":" $3 }' <<<"$header")
  [ -n "$imports" ] || { fail "$name: no import read from $objdump -p"; continue; }
  while IFS=: read -r library function; do
    case " ${xp_libraries[*]} " in
      *" $library "*) ;;
      *) fail "$name imports $function from $library, not one of XP's ${xp_libraries[*]}"; continue ;;
    esac
    case " ${vista_functions[*]} " in
      *" $function "*) fail "$name imports $library!$function, which XP lacks (Vista or later)"; continue ;;
    esac
    # The secure and per-locale forms of the C library came with Visual C++ 2005, after XP's.
    if [ "$library" = msvcrt.dll ] && [[ $function =~ _s$|_l$ ]]; then
      fail "$name imports msvcrt.dll!$function, which XP's msvcrt lacks"
    fi
  done <<<"$imports"
done

echo "Windows XP imports of $#: $failures failures"
[ "$failures" -eq 0 ]
