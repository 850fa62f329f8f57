# bash completion for qra: its commands, each command's options (read from `qra COMMAND
# --help`, so they never fall behind the program) and files. Installed as
# /usr/share/bash-completion/completions/qra.
_qra() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local qra=${COMP_WORDS[0]} command=${COMP_WORDS[1]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'create extract list test help --help --version' -- "$cur")
    return
  fi
  case $command in
    help)
      [ "$COMP_CWORD" -eq 2 ] &&
        mapfile -t COMPREPLY < <(compgen -W 'create extract list test' -- "$cur")
      return ;;
    create | extract | list | test) ;;
    *) return ;;
  esac
  case $prev in
    -o | --output | --stub | --passphrase-file)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    -C | --directory)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
    --level)
      mapfile -t COMPREPLY < <(compgen -W '0 1 2 3 4 5 6 7 8 9' -- "$cur"); return ;;
    --codepage)
      mapfile -t COMPREPLY < <(compgen -W '437 850 852 866 874 932 936 949 950 1250 1251 1252 1253 1254 1255 1256 1257 1258' -- "$cur")
      return ;;
    --iterations | --passphrase-fd | -j | --jobs) return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("$qra" "$command" --help 2>/dev/null |
              sed -n 's/^  \(-[^ ,]*\)\(, \(-[^ ]*\)\)\{0,1\}.*/\1 \3/p')
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [ "$command" = create ]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  else
    # An archive: its own files and folders to look in.
    mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[eE][xX][eE]' -- "$cur")
  fi
}
complete -o filenames -F _qra qra
