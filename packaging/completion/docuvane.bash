# bash completion for docuvane

_docuvane()
{
    local cur prev words cword
    _init_completion -n = || return

    local documents='@(doc|docx|docm|dot|dotx|rtf|odt|fodt|ott|txt|wpd|wps|htm|html)'
    if [[ ${words[1]} != merge ]]; then
        if [[ $cword -eq 1 && $cur != -* ]]; then
            COMPREPLY=($(compgen -W 'merge' -- "$cur"))
            _filedir "$documents"
            return
        fi
        [[ $cur == -* ]] && COMPREPLY=($(compgen -W '--help --version' -- "$cur")) && return
        _filedir "$documents"
        return
    fi

    case $prev in
        -o | --output)
            _filedir '@(odt|docx|pdf)'
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W '1 2 3 4' -- "$cur"))
            return
            ;;
        --between)
            COMPREPLY=($(compgen -W 'none page layout' -- "$cur"))
            return
            ;;
    esac
    case $cur in
        --output=*)
            cur=${cur#*=}
            _filedir '@(odt|docx|pdf)'
            return
            ;;
        --between=*)
            cur=${cur#*=}
            COMPREPLY=($(compgen -W 'none page layout' -- "$cur"))
            return
            ;;
        @*)
            local list=${cur#@}
            COMPREPLY=($(compgen -f -P @ -- "$list"))
            return
            ;;
        -*)
            COMPREPLY=($(compgen -W '--output= --force --jobs= --between= --bookmarks --contents
                --keep-fields --dry-run --quiet --json --help --version -o -f -j -q -h -v' -- "$cur"))
            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
            return
            ;;
    esac
    _filedir "$documents"
} &&
    complete -F _docuvane docuvane
