# bash completion for norva-velmar: verbs, each verb's options, and paths
# where a path is asked for (folders only where a folder is).

_norva_velmar() {
  local current previous verb word
  COMPREPLY=()
  current="${COMP_WORDS[COMP_CWORD]}"
  previous="${COMP_WORDS[COMP_CWORD - 1]}"
  verb=""
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case "$word" in
      -*) ;;
      *) verb="$word"; break ;;
    esac
  done

  local verbs="inspect pack unpack export-json check export-gltf import-gltf preview help"
  if [[ -z "$verb" ]]; then
    if [[ "$current" == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version -h -V" -- "$current")
    else
      mapfile -t COMPREPLY < <(compgen -W "$verbs" -- "$current")
    fi
    return 0
  fi

  case "$previous" in
    -o|--output)
      if [[ "$verb" == pack ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
      else
        mapfile -t COMPREPLY < <(compgen -d -- "$current")
      fi
      return 0
      ;;
    --library)
      mapfile -t COMPREPLY < <(compgen -d -- "$current")
      return 0
      ;;
    --asset)
      return 0
      ;;
  esac

  local options="--help --quiet --verbose"
  case "$verb" in
    inspect) options+=" --json" ;;
    pack) options+=" --output --asset --force --allow-outside-files" ;;
    unpack) options+=" --output --force" ;;
    export-json) options+=" --output --asset --library --force" ;;
    export-gltf) options+=" --output --asset --library --binary --embed --force" ;;
    import-gltf) options+=" --output --force" ;;
    preview) options+=" --output --asset --library --force" ;;
    check) options+=" --json --strict --allow-outside-files" ;;
    help)
      mapfile -t COMPREPLY < <(compgen -W "$verbs" -- "$current")
      return 0
      ;;
  esac
  if [[ "$current" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
  elif [[ "$verb" == pack || "$verb" == check ]]; then
    mapfile -t COMPREPLY < <(compgen -d -- "$current")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
  fi
  return 0
}

complete -o filenames -F _norva_velmar norva-velmar
